#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QMenu;
class QLabel;

namespace tervo {

/// The one place errors that escape a window event end: shows the operator's
/// wording of the error (asked of the database) and keeps the raw text as
/// technical information to copy for support.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);

    /// The unhandled-error handler. Runs on the UI thread only.
    void Translate(QObject *Sender, const QString &message);

    QString sMensagemTecnica;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Copiarinformaestcnicas1 = nullptr;
    QAction *Fechar1 = nullptr;

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();
    /// The five-part text that "Copiar informações técnicas" puts on the clipboard.
    QString technicalInformation() const;

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retranslateUi();
    void accountingPath();
    QLabel *Image2 = nullptr;
};

} // namespace tervo
