#pragma once

#include <QDialog>
#include <QPointer>

namespace tervo {

/// The operator's window of the automated production station.
class TF_ProducaoAutomatizada : public QDialog {
    Q_OBJECT
public:
    explicit TF_ProducaoAutomatizada(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
};

/// The current station window; empty once it is destroyed.
extern QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

} // namespace tervo
