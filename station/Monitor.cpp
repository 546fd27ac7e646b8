// The production monitor and the error-table report.
#include "U_ProducaoAutomatizada.h"

#include "DatabaseRoutines.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "MonitorModel.h"
#include "TotaisDia.h"
#include "ConsultasMonitor.h"
#include "TEtiqueta.h"
#include "CancelamentoLoteEntrada.h"
#include "U_GeraEtiquetaProducao.h"
#include "U_Preview.h"
#include "UiThread.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPagedPaintDevice>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextDocument>

namespace tervo {

QColor TF_ProducaoAutomatizada::corDaMensagem(const QVariant &mensagem) const
{
    // The squares hold the colours; the rule that picks one is the plant view's too.
    switch (tomDoCodigo(codigoDaMensagem(mensagem))) {
    case TomMensagem::CaixaUsada:
        return pnERROR_0005->palette().color(QPalette::Window);
    case TomMensagem::ErroGeral:
        return pnERROR_9999->palette().color(QPalette::Window);
    default:
        return {};
    }
}

namespace {
constexpr int kIntervaloMonitorMs = 500;  // at most two refreshes a second, however fast boxes come
}

void TF_ProducaoAutomatizada::btnatualizarClick()
{
    if (!m_monitor->cor)
        m_monitor->cor = [this](const QVariant &m) { return corDaMensagem(m); };
    ++m_atualizacoesMonitor;
    m_ultimaAtualizacao.start();
    m_monitorCarregado = false;  // a failed reload leaves an empty grid, read whole next time
    MainTable.Close();
    m_monitor->limpar();
    const QDate dia = edtDataProducao->date();
    const double linha = linhaDoMonitor();
    const QDateTime inicio(dia, QTime(0, 0));
    MainTable.ParamByName(QStringLiteral("data_criacao")) = inicio;
    MainTable.ParamByName(QStringLiteral("data_seguinte")) = inicio.addDays(1);
    MainTable.ParamByName(QStringLiteral("id_linha_producao")) = linha;
    MainTable.Open();
    m_monitor->setLinhas(MainTable.Rows());
    m_diaMonitor = dia;
    m_linhaMonitor = linha;
    m_monitorCarregado = true;
    atualizarTotais();
}

void TF_ProducaoAutomatizada::atualizarTotais()
{
    const auto [ordem, produto] = m_monitor->ultimaAceita();
    const ProgressoItem item = lerProgressoItem(m_progressoItem, ordem, produto);
    m_ultimoProgresso = item;
    pnTotais->mostrar(m_monitor->totais(), m_monitor->caixasPorMinuto(agoraNoServidor(), 5), item);
}

void TF_ProducaoAutomatizada::mostrarDetalhe()
{
    const QModelIndex atual = grdMonitor->selectionModel()->currentIndex();
    mmDetalhe->setPlainText(atual.isValid() ? m_monitor->detalhe(atual.row()) : QString());
}

double TF_ProducaoAutomatizada::linhaDoMonitor() const
{
    return m_empresa.Active() ? m_empresa.FieldByName(QStringLiteral("id_linha_producao")).AsFloat() : 0.0;
}

void TF_ProducaoAutomatizada::solicitarAtualizacao()
{
    // Any thread: only the first request of a burst reaches the UI thread.
    if (m_atualizacaoPedida.exchange(true))
        return;
    runOnUiThread([this] { agendarAtualizacao(); }, false, this);
}

void TF_ProducaoAutomatizada::agendarAtualizacao()
{
    if (m_temporizadorMonitor.isActive())
        return;
    const qint64 passado = m_ultimaAtualizacao.isValid() ? m_ultimaAtualizacao.elapsed() : kIntervaloMonitorMs;
    m_temporizadorMonitor.start(int(qMax<qint64>(0, kIntervaloMonitorMs - passado)));
}

void TF_ProducaoAutomatizada::atualizarMonitor()
{
    const bool carregado = m_monitorCarregado;
    try {
        atualizarMonitorAgora();
    } catch (const db::DatabaseUnavailable &) {
        // Not an error window per box while the database is away: the status
        // line tells of the outage, the rows shown stay, and the first box's
        // refresh after it reads what is new (not the whole day, which would
        // empty the grid on every refresh the outage refuses).
        m_monitorCarregado = carregado;
    }
}

void TF_ProducaoAutomatizada::atualizarMonitorAgora()
{
    // Requests that arrive while this one runs ask for the next.
    m_atualizacaoPedida = false;
    // Another day or line: the whole day. So too while no read has returned a row
    // (none gave a horizon to read from): the day holds nothing or little then.
    if (!m_monitorCarregado || m_diaMonitor != edtDataProducao->date() || m_linhaMonitor != linhaDoMonitor()
        || m_monitor->horizonte() == 0) {
        btnatualizarClick();
        return;
    }
    ++m_atualizacoesMonitor;
    m_ultimaAtualizacao.start();
    m_monitorCarregado = false;  // until this one succeeds
    const QDateTime inicio(m_diaMonitor, QTime(0, 0));
    m_monitorNovos.Close();
    m_monitorNovos.ParamByName(QStringLiteral("data_criacao")) = inicio;
    m_monitorNovos.ParamByName(QStringLiteral("data_seguinte")) = inicio.addDays(1);
    m_monitorNovos.ParamByName(QStringLiteral("id_linha_producao")) = m_linhaMonitor;
    m_monitorNovos.ParamByName(QStringLiteral("horizonte")) = m_monitor->horizonte();
    m_monitorNovos.Open();
    m_monitor->mesclar(m_monitorNovos.Rows());
    m_monitorNovos.Close();
    m_monitorCarregado = true;
    atualizarTotais();
}

void TF_ProducaoAutomatizada::renderizarTabelaErros(QPagedPaintDevice &device)
{
    if (!m_logotipoCarregado) {
        m_logotipoCarregado = true;  // once per window, even when there is none
        m_logotipo = LogotipoEmpresa();
    }
    Q_ListError.Close();
    Q_ListError.Open();
    device.setPageSize(QPageSize(QPageSize::Letter));
    QString html = QStringLiteral("<html><body style='font-family:Arial'>");
    html += QStringLiteral("<table width='100%'><tr><td>%1</td><td align='right' style='font-size:18pt; font-weight:bold'>"
                           "%2</td></tr></table><hr/>")
                .arg(m_logotipo.isNull() ? QString() : QStringLiteral("<img src='logo' height='60'/>"),
                     tr("Tabela de Erros do PLC / ERP").toHtmlEscaped());
    html += QStringLiteral("<table width='100%' cellspacing='0' cellpadding='3'><tr style='font-size:8pt; font-weight:bold'>"
                           "<td width='13%'>%1</td><td width='42%'>%2</td><td width='45%'></td></tr>")
                .arg(tr("Código DataMatrix").toHtmlEscaped(), tr("Descrição do Erro").toHtmlEscaped());
    for (Q_ListError.First(); !Q_ListError.Eof(); Q_ListError.Next()) {
        const auto f = [&](const char *c) { return Q_ListError.FieldByName(QLatin1String(c)).AsString().toHtmlEscaped(); };
        html += QStringLiteral("<tr><td align='center' style='font-size:10pt'>%1</td><td style='font-size:9pt'>%2</td>"
                               "<td align='center' style='font-size:7pt'>%3<br/><b style='color:red'>%4</b></td></tr>")
                    .arg(f("CODIGO"), f("DESCRICAO"), f("LABEL1"), f("LABEL2"));
    }
    html += QStringLiteral("</table></body></html>");
    QTextDocument doc;
    if (!m_logotipo.isNull())
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), m_logotipo);
    doc.setHtml(html);
    QPainter painter(&device);
    const QRectF pagina = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const qreal rodape = device.logicalDpiY() * 0.35;
    const qreal altura = pagina.height() - rodape;
    doc.setPageSize(QSizeF(pagina.width(), altura));
    const int paginas = doc.pageCount();
    const QString emissao = QDateTime::currentDateTime().toString(db::formatSettings().shortDateFormat
                                                                  + QStringLiteral(" HH:mm:ss"));
    for (int p = 0; p < paginas; ++p) {
        if (p > 0)
            device.newPage();
        painter.save();
        painter.translate(0, -p * altura);
        doc.drawContents(&painter, QRectF(0, p * altura, pagina.width(), altura));
        painter.restore();
        painter.setFont(QFont(QStringLiteral("Arial"), 8));
        const QRectF faixa(0, altura, pagina.width(), rodape);
        painter.drawText(faixa, Qt::AlignLeft | Qt::AlignVCenter, tr("Página %1 de %2").arg(p + 1).arg(paginas));
        painter.drawText(faixa, Qt::AlignHCenter | Qt::AlignVCenter, emissao);
        painter.drawText(faixa, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Borvesta - Sistemas Coperativos"));
    }
}

void TF_ProducaoAutomatizada::btnTabelaErrosClick()
{
    TF_Preview preview(this);
    preview.Execute([this](QPagedPaintDevice &device) { renderizarTabelaErros(device); });
}

bool TF_ProducaoAutomatizada::ImpressaoErro(int qtd, double idioma, const QString &numeroCaixa,
                                            TrabalhadorEtiqueta *trabalhador)
{
    try {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.usaSpoolImpressora = true;
        e.geraLoteEntrada = e.validaTesteira = e.atualizaPrateleira = e.validaPeso = e.validaPcPrdRastreabilidade = false;
        e.atualizaLoteAbate = 0;
        e.portaImpressora = m_parametrosProducao.FieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).AsString().trimmed();
        e.idLayoutImpressao = m_empresa.FieldByName(QStringLiteral("ID_LAYOUT_PRE_ETQ_ERRO")).AsFloat();
        if (e.idLayoutImpressao == 0) {
            // "TODAS" carries no layout: the box's own line tells.
            e.idLayoutImpressao = BuscarValor(QStringLiteral("TERVO_PCP.PRODUCAO_AUTOMATICA pa, TERVO_PCP.LINHA_PRODUCAO l"),
                                              QStringLiteral("l.ID_LAYOUT_PRE_ETQ_ERRO"),
                                              QStringLiteral("pa.ID_PRODUCAO_AUTOMATICA"),
                                              QStringLiteral("l.ID_LINHA_PRODUCAO = pa.ID_LINHA_PRODUCAO"), numeroCaixa)
                                      .toDouble();
        }
        e.idLayoutImpressaoSecundaria = 0;
        e.codigoEmpresa = ObterEmpresa();
        e.idIdioma = idioma != 0 ? idioma : 14.0;
        e.qtdEtiquetas = qtd;
        e.numeroCaixa = numeroCaixa;
        e.dataBaseName = QStringLiteral("data_base");
        e.nomeTerminal = estacao();
        e.mensagensAoChamador = true;
        e.tipoArquivo = QStringLiteral("E");
        // The reading thread waits here: a dead printer must not hold the line.
        // On the box labels' worker: same printer connection, and in the order of the boxes.
        const auto run = TGeraEtiquetaTesteira::CriarEtq(e, false, trabalhador);
        QString falha;
        if (!run->AguardarComLimite(limiteEsperaEtiquetaMs())) {
            falha = QStringLiteral("A etiqueta de erro não terminou em %1 s.").arg(limiteEsperaEtiquetaMs() / 1000);
        } else if (!run->retornoValidacaoTesteira()) {
            falha = run->mensagem().isEmpty() ? QStringLiteral("Etiqueta de erro não impressa.") : run->mensagem();
        }
        if (falha.isEmpty())
            return true;
        QPointer<TF_ProducaoAutomatizada> janela(this);
        runOnUiThread([janela, falha] { if (janela) janela->avisarEtiqueta(falha); }, false, this);
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace tervo
