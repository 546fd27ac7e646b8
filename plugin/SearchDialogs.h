#pragma once

#include <QDialog>

namespace tervo {

// The search dialogs the library creates at load for other host modules; the
// station never opens them, so they are empty windows of their classes.
class TF_PesquisaGlobal : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};
class TF_PesquisaGlobal2 : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};
class TF_PesquisaGlobal5 : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};
class TF_PesquisaGlobal5Report : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
};

} // namespace tervo
