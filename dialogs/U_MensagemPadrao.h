#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QFrame;

namespace tervo {

/// The standard message window: large red text, Ok only, an optional error sound.
class TF_MensagemPadrao : public QDialog {
    Q_OBJECT
public:
    explicit TF_MensagemPadrao(QWidget *parent = nullptr);

    QFrame *pnlMsg = nullptr;
    QLabel *lblMsg = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnSim = nullptr;
    QPushButton *btnNao = nullptr;
    bool DisparaSomErro = false;

    /// Where the error sound is read from: TERVO_SOM_ERRO, else the plant default.
    static QString arquivoSomErro();
    /// Plays the error sound, or the system beep when the file is missing.
    static void TocarSomErro();
    /// Sets the text at `tamanhoFonte` points (0: the default) with Ok only.
    void mostrarTexto(const QString &mensagem, int tamanhoFonte);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
};

/// Shows `mensagem` (trimmed) at `tamanhoFonte` points and waits for Ok. UI thread only.
void MostrarMensagemPadrao(const QString &mensagem, int tamanhoFonte, bool disparaSomErro);

/// The same window without waiting: it stays open beside the caller's window
/// until Ok, and frees itself. UI thread only.
TF_MensagemPadrao *AbrirMensagemPadrao(QWidget *parent, const QString &mensagem, int tamanhoFonte, bool disparaSomErro);

} // namespace tervo
