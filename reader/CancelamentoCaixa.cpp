// A box whose label did not print is taken back whole: its lot entry with the
// print failure's reason, its weight in its separation lot, its pre-label's
// lot data and the closing of its order item. Fed again once the printer is
// back, it is registered as if it came for the first time.
#include "CicloCaixa.h"

#include "CancelamentoLoteEntrada.h"

#include "FormatSettings.h"
#include "Query.h"

#include <utility>

namespace tervo {

namespace {

enum class Tipo { Numero, Texto, Data };

/// The pre-label's columns that lot separation writes, as they are bound back.
constexpr std::pair<const char *, Tipo> colunasPesagem[] = {
    {"peso_liquido", Tipo::Numero},      {"tara", Tipo::Numero},
    {"pecas", Tipo::Numero},             {"id_lote_separacao", Tipo::Numero},
    {"data_criacao", Tipo::Data},        {"sequencia_etiqueta", Tipo::Numero},
    {"id_tabela_pcp", Tipo::Numero},     {"amostra", Tipo::Texto},
    {"amostra_automatica", Tipo::Numero}, {"data_separacao_amostra", Tipo::Data},
    {"user_separacao_amostra", Tipo::Texto}, {"ultima_etiqueta_lote", Tipo::Numero},
};

QVariant valor(const db::Field &f, Tipo tipo)
{
    switch (tipo) {
    case Tipo::Numero:
        return f.IsNull() ? QVariant(QMetaType::fromType<double>()) : QVariant(f.AsFloat());
    case Tipo::Data:
        return f.IsNull() ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(f.AsDateTime());
    case Tipo::Texto:
        return f.IsNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(f.AsString());
    }
    return {};
}

} // namespace

void CicloCaixa::lembrarSeparacao(double lote, double sequencia, const QDateTime &dataLote)
{
    db::Query pre;
    pre.Add(QStringLiteral("select peso_liquido, tara, pecas, id_lote_separacao, data_criacao, sequencia_etiqueta,"));
    pre.Add(QStringLiteral("       id_tabela_pcp, amostra, amostra_automatica, data_separacao_amostra,"));
    pre.Add(QStringLiteral("       user_separacao_amostra, ultima_etiqueta_lote"));
    pre.Add(QStringLiteral("  from tervo_pcp.pre_etiqueta where id_pre_etiqueta = :id_pre_etiqueta"));
    pre.ParamByName(QStringLiteral("id_pre_etiqueta")) = FNumeroCaixa.toDouble();
    pre.Open();
    m_escrita.preEtiquetaAntes.clear();
    if (!pre.IsEmpty())
        for (const auto &[coluna, tipo] : colunasPesagem)
            m_escrita.preEtiquetaAntes.insert(QLatin1String(coluna), valor(pre.FieldByName(QLatin1String(coluna)), tipo));
    m_escrita.loteSeparacao = lote;
    m_escrita.pesoLote = Peso_Gravar;
    m_escrita.sequenciaEtiqueta = sequencia;
    m_escrita.dataLote = dataLote;
}

void CicloCaixa::desfazerCaixa(const EscritaCaixa &c)
{
    // An entry that is not there (a COMMIT lost on its way back that the server
    // never made, or one cancelled already) took nothing else with it.
    if (!CancelarLoteEntrada(c.loteEntrada, motivoFalhaImpressao()))
        return;
    if (c.loteSeparacao != 0) {
        // As a box of another station would: its separation waits for this.
        bloquearLotesDoDia(c.dataLote);
        db::Query peso;
        peso.Add(QStringLiteral("update tervo_pcp.lote_separacao set peso_produzido = peso_produzido - :peso"));
        peso.Add(QStringLiteral(" where id_lote_separacao = :id_lote_separacao"));
        peso.ParamByName(QStringLiteral("peso")) = c.pesoLote;
        peso.ParamByName(QStringLiteral("id_lote_separacao")) = c.loteSeparacao;
        peso.ExecSQL();
        if (!c.preEtiquetaAntes.isEmpty()) {
            db::Query pre;
            pre.Add(QStringLiteral("update tervo_pcp.pre_etiqueta set peso_liquido = :peso_liquido, tara = :tara,"));
            pre.Add(QStringLiteral("       pecas = :pecas, id_lote_separacao = :id_lote_separacao, data_criacao = :data_criacao,"));
            pre.Add(QStringLiteral("       sequencia_etiqueta = :sequencia_etiqueta, id_tabela_pcp = :id_tabela_pcp,"));
            pre.Add(QStringLiteral("       amostra = :amostra, amostra_automatica = :amostra_automatica,"));
            pre.Add(QStringLiteral("       data_separacao_amostra = :data_separacao_amostra,"));
            pre.Add(QStringLiteral("       user_separacao_amostra = :user_separacao_amostra,"));
            pre.Add(QStringLiteral("       ultima_etiqueta_lote = :ultima_etiqueta_lote"));
            pre.Add(QStringLiteral(" where id_pre_etiqueta = :id_pre_etiqueta"));
            pre.Add(QStringLiteral("   and id_lote_separacao = :lote_da_caixa and sequencia_etiqueta = :sequencia_da_caixa"));
            for (auto i = c.preEtiquetaAntes.cbegin(); i != c.preEtiquetaAntes.cend(); ++i)
                pre.ParamByName(i.key()) = i.value();
            pre.ParamByName(QStringLiteral("id_pre_etiqueta")) = c.preEtiqueta;
            pre.ParamByName(QStringLiteral("lote_da_caixa")) = c.loteSeparacao;
            pre.ParamByName(QStringLiteral("sequencia_da_caixa")) = c.sequenciaEtiqueta;
            pre.ExecSQL();
        }
        // A lot the box opened and no other box joined goes with it: the day's
        // current lot is again the one before, as the box found it.
        db::Query vazio;
        vazio.Add(QStringLiteral("delete from tervo_pcp.lote_separacao where id_lote_separacao = :id_lote_separacao"));
        vazio.Add(QStringLiteral("   and not exists (select 1 from tervo_pcp.pre_etiqueta x"));
        vazio.Add(QStringLiteral("                    where x.id_lote_separacao = :id_lote_separacao)"));
        vazio.ParamByName(QStringLiteral("id_lote_separacao")) = c.loteSeparacao;
        vazio.ExecSQL();
    }
    if (!db::isNullValue(c.itemFechado)) {
        // Open again only while the item is short of its quantity without the box
        // (another box may have closed it since).
        db::Query item;
        item.Add(QStringLiteral("update tervo_pcp.item_tabela_pcp set situacao = :situacao"));
        item.Add(QStringLiteral(" where id_item_tabela_pcp = :id_item_tabela_pcp and sequencial_produto = :sequencial_produto"));
        item.Add(QStringLiteral("   and situacao = 'C'"));
        item.Add(QStringLiteral("   and nvl(quantidade_produzir, 0) >"));
        item.Add(QStringLiteral("       (select case when :por_unidade = 1 then count(1) else nvl(sum(l.peso), 0) end"));
        item.Add(QStringLiteral("          from tervo_pcp.lote_entrada l"));
        item.Add(QStringLiteral("         where l.id_item_tabela_pcp = :id_item_tabela_pcp and l.producao = 1)"));
        item.ParamByName(QStringLiteral("situacao")) = c.situacaoItemAntes;
        item.ParamByName(QStringLiteral("por_unidade")) = c.itemPorUnidade ? 1 : 0;
        item.ParamByName(QStringLiteral("id_item_tabela_pcp")) = c.itemFechado;
        item.ParamByName(QStringLiteral("sequencial_produto")) = c.sequencialProduto;
        item.ExecSQL();
    }
}

} // namespace tervo
