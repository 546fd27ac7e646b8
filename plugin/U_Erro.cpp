/*
 * A frameless dialog that shows an operator wording for an error, with the raw text available for
 * copying. Translate takes the accounting path for messages containing CTB_ONLINE. Otherwise it
 * looks up a wording through tervo.pkg_erro.mensagem_erro, falls back to the raw message on a
 * db::Error, and then shows itself modally. The memo's popup menu either copies both texts to the
 * clipboard or closes the dialog. Return, Enter and the OK button all close it with Accepted, and
 * the texts are reapplied on every LanguageChange.
 */
#include "U_Erro.h"

#include "DbError.h"
#include "Query.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tervo {

TF_Erro::TF_Erro(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("F_Erro"));
    setFixedSize(479, 208);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image2 = new QLabel(this);
    Image2->setFixedSize(53, 57);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setFixedSize(305, 90);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, QColor(0, 0, 128));
    Memo1->setPalette(mp);
    Memo1->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // With CustomContextMenu the memo emits customContextMenuRequested instead of showing its own
    // edit menu. The lambda below then opens PopupMenu1 at the clicked point, converted to screen
    // coordinates.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QPushButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bf = SpeedButton1->font();
    bf.setBold(true);
    SpeedButton1->setFont(bf);
    SpeedButton1->setStyleSheet(QStringLiteral("color: navy"));
    SpeedButton1->setDefault(true);
    connect(SpeedButton1, &QPushButton::clicked, this, &TF_Erro::SpeedButton1Click);

    PopupMenu1 = new QMenu(this);
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QString());
    Fechar1 = PopupMenu1->addAction(QString());
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    connect(Copiarinformaestcnicas1, &QAction::triggered, this, &TF_Erro::Copiarinformaestcnicas1Click);
    connect(Fechar1, &QAction::triggered, this, &TF_Erro::SpeedButton1Click);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(Memo1->mapToGlobal(pos)); });

    auto *row = new QHBoxLayout;
    row->addWidget(Image2, 0, Qt::AlignTop);
    row->addWidget(Memo1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(SpeedButton1, 0, Qt::AlignRight);
    // Texts are set once here; afterwards only a LanguageChange event sets them again.
    retranslateUi();
}

void TF_Erro::retranslateUi()
{
    setWindowTitle(tr("Mensagem"));
    SpeedButton1->setText(tr("&OK"));
    Copiarinformaestcnicas1->setText(tr("Copiar informações técnicas"));
    Fechar1->setText(tr("Fechar"));
}

void TF_Erro::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    // The base class still receives every change event, including LanguageChange.
    QDialog::changeEvent(event);
}

void TF_Erro::keyPressEvent(QKeyEvent *event)
{
    // Both the main Return key and the keypad Enter key close the dialog here, before QDialog's
    // own key handling sees them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        SpeedButton1Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Erro::Translate(QObject *, const QString &message)
{
    // The match is case-sensitive, so "ctb_online" takes the normal path. On the accounting path,
    // sMensagemTecnica and Memo1 keep their earlier contents.
    if (message.contains(QStringLiteral("CTB_ONLINE"), Qt::CaseSensitive)) {
        accountingPath();
        return;
    }
    // The raw text is stored before the lookup, so the copied technical information contains it
    // even when the lookup fails.
    sMensagemTecnica = message;
    try {
        db::Query q;
        q.Add(QStringLiteral("select tervo.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.ParamByName(QStringLiteral("1")) = message;
        q.Open();
        // Only db::Error is caught here; any other exception leaves Translate before exec runs.
        Memo1->setPlainText(q.FieldByName(QStringLiteral("mensagem")).AsString());
    } catch (const db::Error &) {
        // No wording while the database is unreachable, and that is when errors
        // come most: the operator still gets this window, with the raw text.
        Memo1->setPlainText(message);
    }
    // exec blocks until one of the close routes calls done.
    exec();
}

void TF_Erro::accountingPath()
{
    auto runBlock = [](const QString &text) {
        db::Query q;
        q.Add(text);
        q.ExecSQL();
    };
    runBlock(QStringLiteral("BEGIN") + QStringLiteral("  TERVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
             + QStringLiteral("END;"));
    // The cleanup block is built before the try so the same text can run both in the handler and
    // after success.
    const QString clearCollected = QStringLiteral("BEGIN")
                                   + QStringLiteral("  TERVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                                   + QStringLiteral("  DELETE TERVO_FIS.INCONSISTENCIA_CONTABILIZACAO;")
                                   + QStringLiteral("END;");
    try {
        TF_ProcessarContabilizacaoInconsistencia window(this);
        window.Q_Inconsistencia_Reopen();
        // The inconsistency window opens only when the reopened query has rows; either way the
        // collected rows are cleared afterwards.
        if (window.RecordCount() > 0)
            window.exec();
    } catch (...) {
        runBlock(clearCollected);  // the collected rows never outlive the error
        // The original exception is rethrown after the cleanup, so the caller still sees it.
        throw;
    }
    runBlock(clearCollected);
}

// The button, the Fechar menu item and the Return and Enter keys all end exec with Accepted
// through this call.
void TF_Erro::SpeedButton1Click() { done(QDialog::Accepted); }

QString TF_Erro::technicalInformation() const
{
    QStringList lines;
    // An empty line separates the two sections, giving "****** Mensagem Exibida ******", the
    // wording, a blank line, "****** Mensagem Técnica ******", then the raw message, joined with
    // '\n'.
    lines << QStringLiteral("****** Mensagem Exibida ******") << Memo1->toPlainText() << QString()
          << QStringLiteral("****** Mensagem Técnica ******") << sMensagemTecnica;
    return lines.join(u'\n');
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QApplication::clipboard()->setText(technicalInformation());
}

} // namespace tervo
