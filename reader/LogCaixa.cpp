#include "LogCaixa.h"

#include "CanalEsteira.h"
#include "CicloCaixa.h"
#include "LogEstacao.h"
#include "Query.h"
#include "U_GeraEtiquetaProducao.h"

namespace tervo {

namespace {

QString ou(const QString &valor) { return valor.trimmed().isEmpty() ? QStringLiteral("-") : valor; }

QString portaImpressora(CicloCaixa &c)
{
    try {
        db::Query &p = c.q("Q_ParametrosProducao");
        return p.Active() && !p.IsEmpty() ? p.FieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).AsString() : QString();
    } catch (const std::exception &) {
        return {};  // the log line must never cost the box anything
    }
}

QString etiqueta(const CicloCaixa &c)
{
    if (c.vNumeroCaixa.isEmpty())
        return QStringLiteral("-");  // not registered: no box label
    if (c.vERRO.startsWith(QLatin1String("ERROR_9992")))
        return QStringLiteral("falhou");
    if (!c.v_gera_etiqueta || !c.v_gera_etiqueta->FprocessoTerminado())
        return QStringLiteral("-");
    return c.v_gera_etiqueta->retornoValidacaoTesteira() ? QStringLiteral("impressa") : QStringLiteral("falhou");
}

} // namespace

QString textoResposta(const RespostaEsteira &resposta)
{
    // What reached the controller, not what was meant for it.
    if (resposta.texto.isEmpty())
        return QStringLiteral("-");
    if (resposta.entregue)
        return u'"' + resposta.texto + u'"';
    return QStringLiteral("- nao-entregue=\"%1\"").arg(resposta.texto);
}

void registrarCaixaNoLog(CicloCaixa &c, const CanalEsteira &canal, double linhaSelecionada)
{
    if (!lcCaixa().isInfoEnabled())
        return;
    const QString codigo = c.vERRO.isEmpty() ? QStringLiteral("200") : c.vERRO.section(u':', 0, 0).trimmed();
    const QString preEtiqueta = !c.FNumeroCaixa.isEmpty() ? c.FNumeroCaixa : c.preEtiquetaLida;
    QString linha = QStringLiteral("linha=%1 pre-etiqueta=%2 codigo=%3 resposta=%4 lote-entrada=%5 caixa=%6 "
                                   "impressora=%7 etiqueta=%8")
                        .arg(QString::number(c.vLinhaProducao > 0 ? c.vLinhaProducao : linhaSelecionada, 'f', 0), ou(preEtiqueta), ou(codigo),
                             textoResposta(canal.ultimaResposta()),
                             c.vIdLoteEntrada > 0 ? QString::number(c.vIdLoteEntrada, 'f', 0) : QStringLiteral("-"),
                             ou(c.vNumeroCaixa), ou(portaImpressora(c)), etiqueta(c));
    if (!c.vERRO.isEmpty())
        linha += QStringLiteral(" erro=\"%1\"").arg(c.vERRO.simplified());
    // Why, not only that: the printer's own message (its cause is on the line before).
    if (!c.vMotivoEtiqueta.isEmpty())
        linha += QStringLiteral(" etiqueta-motivo=\"%1\"").arg(c.vMotivoEtiqueta.simplified());
    qCInfo(lcCaixa).noquote() << linha;
}

} // namespace tervo
