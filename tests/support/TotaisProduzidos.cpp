/*
 * Checks that the per-item running totals of produced boxes agree with a fresh aggregate of the
 * production entries. It returns one text line for each item that differs, and an empty string
 * when all agree. Both queries are loaded into hashes keyed by item, and each item found in either
 * hash is compared once.
 */
#include "TotaisProduzidos.h"

#include <QHash>

#include <cmath>

namespace tervo::test {

namespace {

struct Total {
    qint64 caixas = 0;
    double peso = 0;
    qint64 caixasComPeso = 0;
};

// Maps column 0, the item, to box count, weight sum and weighed-box count from columns 1 to 3; a
// repeated item keeps its last row.
QHash<qint64, Total> totais(db::Database &database, const QString &sql)
{
    QHash<qint64, Total> out;
    for (const auto &row : database.execute(sql, {}).rows)
        out.insert(row[0].toLongLong(), {row[1].toLongLong(), row[2].toDouble(), row[3].toLongLong()});
    return out;
}

} // namespace

QString divergenciasTotaisProduzidos(db::Database &database)
{
    // nvl turns the null sum of an item whose boxes were all unweighed into 0, and count(peso)
    // counts only boxes with a weight.
    const auto somas = totais(database, QStringLiteral(
                                            "select id_item_tabela_pcp, count(*), nvl(sum(peso), 0), count(peso)"
                                            "  from tervo_pcp.lote_entrada"
                                            " where producao = 1 and id_item_tabela_pcp is not null"
                                            " group by id_item_tabela_pcp"));
    const auto correntes = totais(database, QStringLiteral("select id_item_tabela_pcp, caixas, peso, caixas_com_peso"
                                                           "  from tervo_pcp.item_tabela_pcp_produzido"));
    QString out;
    const auto comparar = [&](qint64 item) {
        // An item missing from one side reads as zeros there, so it is reported unless the other
        // side's totals are all zero too.
        const Total s = somas.value(item), c = correntes.value(item);
        // Weights are kept one box at a time, the sum adds them in another order.
        const bool pesoIgual = std::fabs(s.peso - c.peso) <= 1e-9 * std::max(1.0, std::fabs(s.peso));
        if (s.caixas != c.caixas || s.caixasComPeso != c.caixasComPeso || !pesoIgual)
            out += QStringLiteral("item %1: entries %2 boxes %3 kg (%4 weighed), running total %5 boxes %6 kg (%7 weighed)\n")
                       .arg(item)
                       .arg(s.caixas)
                       .arg(s.peso, 0, 'f', 6)
                       .arg(s.caixasComPeso)
                       .arg(c.caixas)
                       .arg(c.peso, 0, 'f', 6)
                       .arg(c.caixasComPeso);
    };
    for (auto it = somas.cbegin(); it != somas.cend(); ++it)
        comparar(it.key());
    // Items only in the running totals are compared too, so a total with no entries behind it is
    // reported.
    for (auto it = correntes.cbegin(); it != correntes.cend(); ++it)
        if (!somas.contains(it.key()))
            comparar(it.key());
    return out;
}

} // namespace tervo::test
