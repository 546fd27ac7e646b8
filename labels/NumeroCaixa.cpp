#include "NumeroCaixa.h"

#include "DatabaseRoutines.h"
#include "Query.h"
#include "Transaction.h"

namespace tervo {

QString formatarComMascara(qint64 valor, const QString &mascara)
{
    const QString digitos = QString::number(qAbs(valor));
    int obrigatorios = 0, posicoes = 0;
    for (const QChar c : mascara) {
        if (c == u'0')
            ++obrigatorios;
        if (c == u'0' || c == u'#')
            ++posicoes;
    }
    if (posicoes == 0)
        return mascara;
    QString numero = digitos.rightJustified(obrigatorios, u'0');
    if (valor < 0)
        numero.prepend(u'-');
    // The digits take the place of the picture's first run of 0/#; the rest stays literal.
    QString out;
    bool colocado = false;
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        const QChar c = mascara[i];
        if (c == u'0' || c == u'#') {
            if (!colocado) {
                out += numero;
                colocado = true;
            }
            continue;
        }
        out += c;
    }
    return out;
}

namespace {

/// The sequence value in the company's picture, the plant code after it when asked.
QString numeroDaSequencia(double idLinhaProducao, const QString &fabrica)
{
    const QVariant empresa = BuscarValor(QStringLiteral("TERVO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                                         QStringLiteral("ID_LINHA_PRODUCAO"), QString(), idLinhaProducao);
    db::Query p;
    p.Add(QStringLiteral(" select /*PRG #8214*/ p.*,         e.sif,         p.imprime_empresa    from "
                         "tervo_pcp.parametro_numero_etiqueta p,         tervo_fis.empresa e   where "
                         "p.codigo_empresa = e.codigo_empresa      and e.codigo_empresa = :codigo_empresa "));
    p.ParamByName(QStringLiteral("codigo_empresa")) = empresa.isNull() ? QVariant() : QVariant(empresa.toDouble());
    p.Open();
    const double sequencia = ProximoValorSequencia(QStringLiteral("TERVO_PCP.SQ_NUMERO_CAIXA"));
    if (p.IsEmpty())
        return {};
    const QString mascara = p.FieldByName(QStringLiteral("formato_numero_caixa")).AsString();
    QString numero = formatarComMascara(qint64(sequencia), mascara.isEmpty() ? QStringLiteral("00000000") : mascara);
    if (p.FieldByName(QStringLiteral("imprime_empresa")).AsInteger() == 1) {
        bool ok = false;
        const qint64 codigo = fabrica.trimmed().toLongLong(&ok);
        if (!ok)
            return {};
        numero += formatarComMascara(codigo, QStringLiteral("000"));
    }
    return numero;
}

} // namespace

QString GerarNumeroCaixa(double idLinhaProducao, QString *codigoFabrica)
{
    // Each step's failure is ignored, so each is its own savepoint inside a box's
    // transaction (a failed statement would otherwise spoil the whole box).
    QString fabrica;
    try {
        db::Transaction passo;
        db::Query q;
        q.Add(QStringLiteral(" select /*PRG #8214*/         lp.codigo_fabrica    from tervo_pcp.linha_producao lp   "
                             "where lp.id_linha_producao = :id_linha_producao "));
        q.ParamByName(QStringLiteral("id_linha_producao")) = idLinhaProducao;
        q.Open();
        fabrica = q.FieldByName(QStringLiteral("codigo_fabrica")).AsString();
        passo.Commit();
    } catch (...) {
        fabrica.clear();  // the plant code only decorates the number
    }
    if (codigoFabrica)
        *codigoFabrica = fabrica;
    try {
        db::Transaction passo;
        const QString numero = numeroDaSequencia(idLinhaProducao, fabrica);
        passo.Commit();  // the sequence value is spent even when the number ends empty
        return numero;
    } catch (...) {
        return {};
    }
}

} // namespace tervo
