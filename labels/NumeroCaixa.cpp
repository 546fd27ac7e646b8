#include "NumeroCaixa.h"

#include "DatabaseRoutines.h"
#include "FormatSettings.h"
#include "Query.h"
#include "Transaction.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace tervo {

QString formatarComMascara(qint64 valor, const QString &mascara)
{
    // A numeric picture as the plants' pictures are written: "0" a digit padded with
    // zeros, "#" an optional digit, "," grouping by thousands (not printed), "." the
    // decimal point, quoted text and any other character literal; ";" starts the
    // picture for negatives, which a box number never is.
    struct Item {
        enum Tipo { Digito, Opcional, Literal } tipo;
        QString texto;
        bool fracao = false;
    };
    QList<Item> itens;
    bool agrupar = false, fracao = false;
    qsizetype ponto = -1;  // the item the decimal point stands before
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        const QChar c = mascara[i];
        if (c == u';')
            break;
        if (c == u'"' || c == u'\'') {
            const qsizetype fim = mascara.indexOf(c, i + 1);
            const qsizetype ate = fim < 0 ? mascara.size() : fim;
            itens.append({Item::Literal, mascara.mid(i + 1, ate - i - 1), fracao});
            i = ate;
        } else if (c == u'0' || c == u'#') {
            itens.append({c == u'0' ? Item::Digito : Item::Opcional, QString(), fracao});
        } else if (c == u',' && !fracao) {
            agrupar = true;
        } else if (c == u'.' && !fracao) {
            fracao = true;
            ponto = itens.size();
        } else {
            itens.append({Item::Literal, QString(c), fracao});
        }
    }
    QList<qsizetype> posicoes;  // the integer part's digit places, left to right
    qsizetype minimo = 0;
    for (qsizetype i = 0; i < itens.size(); ++i) {
        if (itens[i].tipo == Item::Literal || itens[i].fracao)
            continue;
        if (itens[i].tipo == Item::Digito && minimo == 0)
            minimo = 1;  // from the leftmost "0" on, every place is printed
        else if (minimo > 0)
            ++minimo;
        posicoes << i;
    }
    if (posicoes.isEmpty() && !fracao)
        return mascara;
    const QString digitos = QString::number(qAbs(valor)).rightJustified(minimo, u'0');
    const QChar decimal = db::formatSettings().decimalSeparator;
    const QChar milhar = decimal == u',' ? u'.' : u',';
    // Each digit with the thousands mark that follows it; the leftmost place takes what
    // the picture has no room for, so no digit is ever lost.
    QStringList pedacos;
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        const qsizetype daDireita = digitos.size() - 1 - i;
        pedacos << (digitos[i] + (agrupar && daDireita > 0 && daDireita % 3 == 0 ? QString(milhar) : QString()));
    }
    QHash<qsizetype, QString> colocado;
    for (qsizetype p = posicoes.size() - 1; p >= 0 && !pedacos.isEmpty(); --p)
        colocado[posicoes[p]] = p == 0 ? pedacos.join(QString()) : pedacos.takeLast();
    if (posicoes.isEmpty())
        colocado[-1] = pedacos.join(QString());
    QString out = colocado.value(-1);
    // A whole number shows decimals only where the picture asks for them with a "0".
    const bool decimais = std::any_of(itens.cbegin(), itens.cend(),
                                      [](const Item &it) { return it.fracao && it.tipo == Item::Digito; });
    for (qsizetype i = 0; i < itens.size(); ++i) {
        const Item &item = itens[i];
        if (i == ponto && decimais)
            out += decimal;
        if (item.tipo == Item::Literal)
            out += item.texto;
        else if (item.fracao)
            out += item.tipo == Item::Digito ? QStringLiteral("0") : QString();
        else
            out += colocado.value(i);
    }
    if (valor < 0)
        out.prepend(u'-');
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
