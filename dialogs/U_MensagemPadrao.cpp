/*
 * Shows a message in large red plain text with one Ok button, either modal and waiting or modeless
 * and self-freeing. Each of the two entry functions creates the window, sets the text through
 * mostrarTexto, sets the sound flag and then calls exec() or show(). showEvent then plays the
 * error sound when the flag is set. The sound is played by an external aplay process on a
 * configurable file, with the system beep as the fallback. Sim and Não exist, but mostrarTexto
 * hides them.
 */
#include "U_MensagemPadrao.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tervo {

TF_MensagemPadrao::TF_MensagemPadrao(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setFixedSize(710, 295);
    pnlMsg = new QFrame(this);
    pnlMsg->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlMsg->setLineWidth(3);
    lblMsg = new QLabel(pnlMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setFixedSize(682, 242);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    lblMsg->setTextFormat(Qt::PlainText);  // messages carry data ("<", "&") and are never markup
    QFont f(QStringLiteral("Verdana"), 14);
    f.setBold(true);
    lblMsg->setFont(f);
    lblMsg->setStyleSheet(QStringLiteral("color: red; background: transparent"));

    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    QFont bf = btnOk->font();
    bf.setBold(true);
    bf.setPointSize(12);
    btnOk->setFont(bf);
    btnOk->setDefault(true);
    btnSim = new QPushButton(this);
    btnNao = new QPushButton(this);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // exec() then returns 2 for Sim, 1 for Ok and 0 for Não, so a caller can tell Sim from Ok.
    connect(btnSim, &QPushButton::clicked, this, [this] { done(QDialog::Accepted + 1); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto *inner = new QVBoxLayout(pnlMsg);
    inner->addWidget(lblMsg, 0, Qt::AlignCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSim);
    buttons->addWidget(btnNao);
    buttons->addWidget(btnOk);
    buttons->addStretch();
    inner->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnlMsg);
    retranslateUi();
}

void TF_MensagemPadrao::retranslateUi()
{
    setWindowTitle(tr("Mensagem"));
    btnOk->setText(tr("Ok"));
    btnSim->setText(tr("&Sim"));
    btnNao->setText(tr("&Não"));
}

void TF_MensagemPadrao::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

QString TF_MensagemPadrao::arquivoSomErro()
{
    const QString configured = qEnvironmentVariable("TERVO_SOM_ERRO");
    // An empty value counts the same as an unset variable.
    return configured.isEmpty() ? QStringLiteral("/usr/share/tervo/Erro.wav") : configured;
}

void TF_MensagemPadrao::TocarSomErro()
{
    const QString file = arquivoSomErro();
    const QString player = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    // All three must hold: the file exists, aplay is on the PATH and the detached process starts.
    // startDetached does not wait for playback, so the window is not held up; any failure falls
    // through to the beep.
    if (QFileInfo::exists(file) && !player.isEmpty() && QProcess::startDetached(player, {QStringLiteral("-q"), file}))
        return;
    QApplication::beep();
}

void TF_MensagemPadrao::keyPressEvent(QKeyEvent *event)
{
    // Only "Ok" closes it: a stray Esc must not dismiss a message the operator has not read.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void TF_MensagemPadrao::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag is read only here, so callers set DisparaSomErro before exec() or show().
    if (DisparaSomErro)
        TocarSomErro();
    // Runs pending events, such as the first paint, before returning.
    QCoreApplication::processEvents();
}

void TF_MensagemPadrao::mostrarTexto(const QString &mensagem, int tamanhoFonte)
{
    QFont f = lblMsg->font();
    // A size of zero or less keeps the label's current size, 14 points from the constructor.
    if (tamanhoFonte > 0)
        f.setPointSize(tamanhoFonte);
    lblMsg->setFont(f);
    lblMsg->setText(mensagem.trimmed());
    btnSim->hide();
    btnNao->hide();
    btnOk->show();
}

void MostrarMensagemPadrao(const QString &mensagem, int tamanhoFonte, bool disparaSomErro)
{
    // A parentless window on the stack: exec() blocks in a local event loop, and the window is
    // destroyed when this function returns.
    TF_MensagemPadrao window;
    window.mostrarTexto(mensagem, tamanhoFonte);
    window.DisparaSomErro = disparaSomErro;
    window.exec();
}

TF_MensagemPadrao *AbrirMensagemPadrao(QWidget *parent, const QString &mensagem, int tamanhoFonte, bool disparaSomErro)
{
    auto *window = new TF_MensagemPadrao(parent);  // owned by `parent`, deleted when closed
    // The returned pointer dangles once Ok closes the window, so a caller must not keep it past
    // the close.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->mostrarTexto(mensagem, tamanhoFonte);
    window->DisparaSomErro = disparaSomErro;
    window->show();
    return window;
}

} // namespace tervo
