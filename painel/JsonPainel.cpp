/*
 * Turns the state of each production line and its MonitorModel into the JSON the plant panel
 * serves. resumoLinha builds the summary: totals, top reject codes, rate, current item, the
 * silence flag and recent rejects. registrosLinha gives the table of recent records with headers;
 * acrescentarRelogio adds the seconds since the last box to a summary built before. Cell text
 * comes from the model's display role, and row 0 is taken as the latest record.
 */
#include "JsonPainel.h"

#include "FormatSettings.h"
#include "MonitorModel.h"

#include <QJsonArray>

namespace tervo::painel {

namespace {

// Only these two tones have names; every other message gets an empty tone.
QString tom(const QVariant &mensagem)
{
    switch (tomDoCodigo(codigoDaMensagem(mensagem))) {
    case TomMensagem::ErroGeral:
        return QStringLiteral("erro");
    case TomMensagem::CaixaUsada:
        return QStringLiteral("usada");
    default:
        return {};
    }
}

QString texto(const MonitorModel &m, int linha, int coluna)
{
    return m.data(m.index(linha, coluna), Qt::DisplayRole).toString();
}

} // namespace

QJsonObject resumoLinha(const EstadoLinha &l, const QDateTime &agora, int silencioSegundos, int rejeitadasMostradas)
{
    QJsonObject o;
    o[u"id"] = l.id;
    o[u"descricao"] = l.descricao;
    o[u"estacao"] = l.sinal.estacao;
    // A negative age or one above the stale limit counts as not running, whatever the heartbeat
    // says.
    const bool rodando = l.sinal.rodando && l.sinal.idadeSegundos >= 0 && l.sinal.idadeSegundos <= kSinalVencidoSegundos;
    o[u"rodando"] = rodando;
    const MonitorModel &m = *l.monitor;
    const TotaisDia &t = m.totais();
    o[u"aceitas"] = t.aceitas();
    o[u"rejeitadas"] = t.rejeitadas();
    QJsonArray codigos;
    for (const auto &[codigo, quantas] : t.maisFrequentes(3))
        codigos.append(QJsonObject{{QStringLiteral("codigo"), QStringLiteral("ERROR_%1").arg(codigo, 4, 10, QLatin1Char('0'))},
                                   {QStringLiteral("quantas"), quantas}});
    o[u"codigos"] = codigos;
    o[u"kg"] = t.quilos();
    // Rounded to one decimal: 3.14159 becomes 31.4159, then 31, then 3.1.
    o[u"cx_min"] = qRound(m.caixasPorMinuto(agora, 5) * 10) / 10.0;
    if (l.item.valido) {
        // A plan of 0 gives 0% rather than a division by zero; 250 of 1000 gives 25.0.
        const double pct = l.item.planejado > 0 ? 100.0 * l.item.produzido / l.item.planejado : 0.0;
        o[u"item"] = QJsonObject{{QStringLiteral("ordem"), double(l.item.ordem)},
                                 {QStringLiteral("produto"), l.item.produto},
                                 {QStringLiteral("unidade"), l.item.porPeso ? QStringLiteral("kg") : QStringLiteral("cx")},
                                 {QStringLiteral("produzido"), l.item.produzido},
                                 {QStringLiteral("planejado"), l.item.planejado},
                                 {QStringLiteral("pct"), qRound(pct * 10) / 10.0}};
    } else {
        o[u"item"] = QJsonValue::Null;
    }
    const QDateTime ultima = m.rowCount() > 0 ? m.registro(0) : QDateTime();
    o[u"ultima_caixa"] = ultima.isValid() ? ultima.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
    // Silent: running, and no record for longer than the threshold; with no box
    // today, since it was seen running or the day began, whichever is later. A
    // stopped line is quiet by choice.
    QDateTime desde = ultima;
    if (!desde.isValid())
        desde = qMax(l.rodandoDesde.isValid() ? l.rodandoDesde : agora, QDateTime(agora.date(), QTime(0, 0)));
    // Example: threshold 600, since 10:00, now 10:15 gives 900 > 600, so silent.
    o[u"silenciosa"] = rodando && desde.secsTo(agora) > silencioSegundos;
    QJsonArray rejeitadas;
    // Rows are scanned newest first, skipping code 0, until enough rejects are gathered.
    for (int r = 0; r < m.rowCount() && rejeitadas.size() < rejeitadasMostradas; ++r) {
        const QVariant msg = m.mensagem(r);
        if (codigoDaMensagem(msg) == 0)
            continue;
        rejeitadas.append(QJsonObject{{QStringLiteral("registro"), texto(m, r, 0)},
                                      {QStringLiteral("serial"), texto(m, r, 1)},
                                      {QStringLiteral("mensagem"), msg.toString()},
                                      {QStringLiteral("tom"), tom(msg)}});
    }
    o[u"ultimas_rejeitadas"] = rejeitadas;
    return o;
}

QJsonObject registrosLinha(const MonitorModel &m, int quantas)
{
    QJsonArray colunas;
    for (int c = 0; c < m.columnCount(); ++c)
        colunas.append(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    QJsonArray direita;
    for (int c = 0; c < m.columnCount(); ++c)
        direita.append(colunasMonitor()[c].tituloDireita);
    QJsonArray linhas;
    for (int r = 0; r < m.rowCount() && r < quantas; ++r) {
        QJsonArray celulas;
        for (int c = 0; c < m.columnCount(); ++c)
            celulas.append(texto(m, r, c));
        linhas.append(QJsonObject{{QStringLiteral("c"), celulas}, {QStringLiteral("tom"), tom(m.mensagem(r))}});
    }
    return QJsonObject{{QStringLiteral("colunas"), colunas}, {QStringLiteral("direita"), direita}, {QStringLiteral("registros"), linhas}};
}

void acrescentarRelogio(QJsonObject &resumo, const QDateTime &agora)
{
    // Parses back the text resumoLinha wrote; empty text gives null, and a time in the future
    // gives 0.
    const QDateTime ultima = QDateTime::fromString(resumo[u"ultima_caixa"].toString(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    resumo[u"silencio_s"] = ultima.isValid() ? QJsonValue(double(qMax<qint64>(0, ultima.secsTo(agora)))) : QJsonValue();
}

} // namespace tervo::painel
