#include "TotaisDia.h"

#include "FormatSettings.h"
#include "Query.h"


#include <algorithm>

namespace tervo {

void TotaisDia::somar(const ContagemLinha &linha, int sinal)
{
    if (linha.aceita) {
        m_aceitas += sinal;
        m_gramas += sinal * linha.gramas;
    }
    if (linha.codigo != 0) {
        m_rejeitadas += sinal;
        const int n = (m_codigos[linha.codigo] += sinal);
        if (n <= 0)
            m_codigos.remove(linha.codigo);
    }
}

QList<QPair<int, int>> TotaisDia::maisFrequentes(int n) const
{
    QList<QPair<int, int>> codigos;
    for (auto it = m_codigos.cbegin(); it != m_codigos.cend(); ++it)
        codigos.append({it.key(), it.value()});
    std::sort(codigos.begin(), codigos.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (codigos.size() > n)
        codigos.resize(n);
    return codigos;
}

ProgressoItem lerProgressoItem(db::Query &consulta, const QVariant &ordem, const QVariant &produto)
{
    ProgressoItem item;
    if (!db::isNullValue(ordem) && !db::isNullValue(produto)) {
        consulta.Close();
        consulta.ParamByName(QStringLiteral("id_tabela_pcp")) = ordem.toDouble();
        consulta.ParamByName(QStringLiteral("codigo_produto")) = produto;
        consulta.Open();
        if (!consulta.IsEmpty()) {
            const auto f = [&](const char *c) { return consulta.FieldByName(QLatin1String(c)); };
            item.valido = true;
            item.ordem = qint64(ordem.toDouble());
            item.produto = db::variantToText(produto);
            // As the produced-quantity check counts it: boxes for a unit item, else kilograms.
            item.porPeso = f("tipo_unidade_medida").AsString() != QLatin1String("U");
            item.planejado = f("quantidade_produzir").AsFloat();
            item.produzido = item.porPeso ? f("peso").AsFloat() : f("caixas").AsFloat();
        }
        consulta.Close();
    }
    return item;
}

} // namespace tervo
