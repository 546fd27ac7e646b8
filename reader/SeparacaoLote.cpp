// Lot separation and sample selection for destinations that ask for them.
#include "CicloCaixa.h"

#include "DatabaseRoutines.h"
#include "Query.h"

#include <cmath>

namespace tervo {

// Runs between ValidarCaixa and the box's register or error row, inside the same transaction. It
// puts the box in a separation lot, either updating the current lot or closing it and opening the
// next. It then decides whether the box is a sample and fills Q_AlteraPreEtiqueta, which runs at
// the end. Errors set here reject the box.
void CicloCaixa::SepararLote()
{
    if (!vERRO.isEmpty())
        return;
    // Both come from CarregaOrdemProducao as text; the order and the product key every query
    // below.
    const double ordem = numero_op.toDouble();
    const double produto = FSequencialProduto.toDouble();
    db::Query &destino = q("Q_DestinoOP");
    destino.Close();
    destino.ParamByName(QStringLiteral("id_tabela_pcp")) = ordem;
    destino.ParamByName(QStringLiteral("sequencial_produto")) = produto;
    destino.Open();
    const auto d = [&](const char *c) { return destino.FieldByName(QLatin1String(c)); };
    // With no destination row, or with lot separation off for it, the box goes on with no lot at
    // all.
    if (destino.IsEmpty() || d("utiliza_separacao_lote").AsInteger() != 1)
        return;
    const QDateTime dataProducao = data_producao.toDateTime();
    // Another station may be filling the same lots: wait for it (until this box commits),
    // so the day's next lot sequence and the lot's weight below are read after its writes.
    bloquearLotesDoDia(dataProducao);

    // 2. The current lot, its samples and the newest pre-label of product and order.
    db::Query &lote = q("Q_LoteSeparacao");
    const auto abrirLote = [&](double id) {
        lote.Close();
        lote.ParamByName(QStringLiteral("data_producao")) = dataProducao;
        lote.ParamByName(QStringLiteral("sequencial_produto")) = produto;
        lote.ParamByName(QStringLiteral("id_lote_separacao")) = id;
        lote.Open();
    };
    // The code treats a loteAtual of 0 as no current lot: no lot update, no pre-label to compare
    // with, and a new lot below.
    abrirLote(0);
    const auto l = [&](const char *c) { return lote.FieldByName(QLatin1String(c)); };
    const double loteAtual = l("ID_LOTE_SEPARACAO").AsFloat();
    db::Query &amostras = q("Q_PreEtiquetaQtdAmostra");
    amostras.Close();
    amostras.ParamByName(QStringLiteral("id_lote_separacao")) = loteAtual;
    amostras.Open();
    const double qtdAmostras = amostras.FieldByName(QStringLiteral("QTD_AMOSTRAS")).AsFloat();
    db::Query &pre = q("Q_PreEtiqueta");
    pre.Close();
    pre.ParamByName(QStringLiteral("SEQUENCIAL_PRODUTO")) = produto;
    pre.ParamByName(QStringLiteral("ID_PRE_ETIQUETA")) = 0.0;
    pre.ParamByName(QStringLiteral("ID_TABELA_PCP")) = ordem;
    pre.ParamByName(QStringLiteral("DATA_PRODUCAO")) = dataProducao;
    pre.Open();
    const auto p = [&](const char *c) { return pre.FieldByName(QLatin1String(c)); };
    const bool lotePorOrdem = d("controle_lote_por_op").AsInteger() == 1;
    // Without a lot per order, orders of the product share its lots: when this
    // order has no box in the current lot, the lot's own newest box gives its
    // sequence, weight and pause, so that orders taking turns fill one lot.
    if (!lotePorOrdem && loteAtual != 0 && (pre.IsEmpty() || p("id_lote_separacao").AsFloat() != loteAtual)) {
        pre.Close();
        pre.ParamByName(QStringLiteral("ID_TABELA_PCP")) = 0.0;
        pre.Open();
    }
    const double media = p("MEDIA_PESO_LIQUIDO").AsFloat();
    const double totalPeso = p("TOTAL_PESO_LIQUIDO").AsFloat();
    const double quantidadeProduzir = d("quantidade_produzir").AsFloat();

    // 3. Lot per production order.
    if (lotePorOrdem) {
        // With a lot per order, the lot's limit is the order's quantity. For example, 500 to
        // produce, 498 already in the lot and a box of 3 makes 501, which exceeds 500 and gives
        // E0021.
        if (loteAtual != 0 && quantidadeProduzir < totalPeso + Peso_Gravar)
            erro(ErroEsteira::E0021);
        if (vERRO.isEmpty()) {
            db::Query &ativas = q("Q_BuscaOPAtiva");
            ativas.Close();
            ativas.ParamByName(QStringLiteral("id_destino_abate")) = d("id_destino_abate").AsFloat();
            ativas.ParamByName(QStringLiteral("id_linha_producao")) = vLinhaProducao;
            ativas.ParamByName(QStringLiteral("sequencial_produto")) = produto;
            ativas.ParamByName(QStringLiteral("data_producao")) = dataProducao;
            ativas.Open();
            // The same error when the order's remaining weight cannot take this box, e.g. RESTANTE
            // 2 with a box of 3.
            for (ativas.First(); !ativas.Eof(); ativas.Next())
                if (ativas.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat() == ordem
                    && ativas.FieldByName(QStringLiteral("RESTANTE")).AsFloat() - Peso_Gravar < 0)
                    erro(ErroEsteira::E0021);
            if (vERRO.isEmpty()) {
                // Another active order that still has more than one average box to go and already
                // has weight gives E0022 naming it. vERRO is overwritten on each match, so the
                // last such row is the one named.
                for (ativas.First(); !ativas.Eof(); ativas.Next()) {
                    const double restante = ativas.FieldByName(QStringLiteral("RESTANTE")).AsFloat();
                    const double outra = ativas.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat();
                    if (restante - media > 0 && ativas.FieldByName(QStringLiteral("peso_liquido")).AsFloat() > 0
                        && outra != ordem)
                        vERRO = textoErro0022(QString::number(outra, 'f', 0), restante);
                }
            }
        }
    }
    if (!vERRO.isEmpty())
        return;

    // 4. Keep the current lot or open the next one.
    const QDateTime agora = agoraDaCaixa();
    // The lot's weight if this box joins it.
    const double total = totalPeso + Peso_Gravar;
    const double limite = l("PESO_LIMITE_LOTE").AsFloat();
    // The newest pre-label read above speaks for the current lot only when it is in
    // it. None, or one in an older lot, is no pause measured: the box opens a lot of
    // its own rather than join one whose label sequence it does not know.
    const bool noLoteAtual = loteAtual != 0 && !pre.IsEmpty() && p("id_lote_separacao").AsFloat() == loteAtual;
    // The pause in days since the newest pre-label, to compare with tempo_parada_lote: 3600 s
    // gives 0.0417.
    const double pausa = noLoteAtual ? p("DATA_CRIACAO").AsDateTime().secsTo(agora) / 86400.0 : 0;
    double idLote = 0, sequencia = 1, automaticas = 0;
    // The current lot is kept while it can take the box, or while it still lacks samples
    // (TOTAL_AMOSTRAS differs from qtdAmostras), and the pause is within bounds. For example, a
    // limit of 1000 and a total of 1005 still keep the lot when 3 samples are due and 2 exist.
    if (noLoteAtual && (total <= limite || l("TOTAL_AMOSTRAS").AsFloat() != qtdAmostras)
        && pausa <= d("tempo_parada_lote").AsFloat()) {
        idLote = loteAtual;
        sequencia = p("ULTIMA_SEQUENCIA").AsFloat() + 1;
        automaticas = p("TOTAL_AMOSTRA_AUTOMATICA").AsFloat();
        db::Query atualiza;
        atualiza.Add(QStringLiteral(" UPDATE TERVO_PCP.LOTE_SEPARACAO "));
        atualiza.Add(QStringLiteral("    SET PESO_PRODUZIDO = :PESO_PRODUZIDO"));
        atualiza.Add(QStringLiteral("      , SITUACAO       = :SITUACAO"));
        atualiza.Add(QStringLiteral("  WHERE ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO "));
        atualiza.ParamByName(QStringLiteral("PESO_PRODUZIDO")) = l("PESO_PRODUZIDO").AsFloat() + Peso_Gravar;
        // The lot is closed as soon as one more average box would pass its limit: limit 1000,
        // total 980 and average 25 give 1005, so the lot is marked F.
        atualiza.ParamByName(QStringLiteral("SITUACAO")) = limite < total + media ? QStringLiteral("F") : QStringLiteral("A");
        atualiza.ParamByName(QStringLiteral("ID_LOTE_SEPARACAO")) = idLote;
        atualiza.ExecSQL();
    } else {
        db::Query fecha;
        fecha.Add(QStringLiteral(" UPDATE TERVO_PCP.LOTE_SEPARACAO SET SITUACAO = 'F'"));
        fecha.Add(QStringLiteral("  WHERE ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO "));
        fecha.ParamByName(QStringLiteral("ID_LOTE_SEPARACAO")) = loteAtual;
        fecha.ExecSQL();
        db::Query maior;
        // The new lot's sequencia_lote is the day's highest plus one. The day lock taken at the
        // start keeps two stations from drawing the same number.
        maior.Add(QStringLiteral(" select max(l.sequencia_lote) sequencia_lote from tervo_pcp.lote_separacao l where "
                                 "l.data_lote = :data_lote"));
        maior.ParamByName(QStringLiteral("data_lote")) = dataProducao;
        maior.Open();
        idLote = ProximoValorSequencia(QStringLiteral("TERVO_PCP.SQ_LOTE_SEPARACAO"));
        db::Query &insere = q("Q_InsereLoteSeparacao");
        insere.ParamByName(QStringLiteral("id_lote_separacao")) = idLote;
        insere.ParamByName(QStringLiteral("codigo_empresa")) = empresaDaPreEtiqueta;
        insere.ParamByName(QStringLiteral("data_lote")) = dataProducao;
        insere.ParamByName(QStringLiteral("sequencial_produto")) = produto;
        insere.ParamByName(QStringLiteral("sequencia_lote")) = maior.FieldByName(QStringLiteral("sequencia_lote")).AsFloat() + 1;
        // The limit is the order's quantity when lots go by order, otherwise the destination's
        // kilogram cap.
        insere.ParamByName(QStringLiteral("peso_limite_lote")) =
            lotePorOrdem ? quantidadeProduzir : d("qtde_maxima_kg_lote").AsFloat();
        insere.ParamByName(QStringLiteral("peso_produzido")) = Peso_Gravar;
        // The expected samples are the spaced ones plus the first box and the last box when those
        // are collected.
        insere.ParamByName(QStringLiteral("total_amostras")) = d("qtde_caixa_coleta_lote").AsFloat()
                                                               + d("coleta_primeira_caixa_lote").AsFloat()
                                                               + d("coleta_ultima_caixa_lote").AsFloat();
        insere.ParamByName(QStringLiteral("situacao")) = QStringLiteral("A");
        insere.ExecSQL();
        sequencia = 1;
        automaticas = 0;
        // The lot query is reopened on the new id, so the l() reads below see the row just
        // inserted, whose weight is this box alone.
        abrirLote(idLote);
    }

    // 5. The pre-label's weighing data.
    db::Query &altera = q("Q_AlteraPreEtiqueta");
    const auto a = [&](const char *c) -> QVariant & { return altera.ParamByName(QLatin1String(c)); };
    a("peso_liquido") = Peso_Gravar;
    a("tara") = p_tara;
    a("pecas") = FPecas.toDouble();
    a("id_lote_separacao") = idLote;
    a("data_criacao") = agora;
    a("sequencia_etiqueta") = sequencia;
    a("id_tabela_pcp") = ordem;
    a("amostra") = QStringLiteral("N");
    pre.Close();
    // The query is reopened on this box's own pre-label so that its existing sample fields carry
    // into the update. When there is no row, typed nulls are written instead.
    pre.ParamByName(QStringLiteral("ID_PRE_ETIQUETA")) = FNumeroCaixa.toDouble();
    pre.ParamByName(QStringLiteral("ID_TABELA_PCP")) = 0.0;
    pre.Open();
    a("amostra_automatica") = pre.IsEmpty() ? QVariant(QMetaType::fromType<double>()) : p("AMOSTRA_AUTOMATICA").Value();
    a("data_separacao_amostra") =
        pre.IsEmpty() ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(p("DATA_SEPARACAO_AMOSTRA").AsDateTime());
    a("user_separacao_amostra") = pre.IsEmpty() ? QVariant() : p("USER_SEPARACAO_AMOSTRA").Value();

    // 6. Samples.
    const double produzido = l("PESO_PRODUZIDO").AsFloat();
    const double pesoLimite = l("PESO_LIMITE_LOTE").AsFloat();
    if (d("utiliza_coleta_lote").AsInteger() == 1) {
        const double primeira = d("coleta_primeira_caixa_lote").AsFloat();
        const double ultima = d("coleta_ultima_caixa_lote").AsFloat();
        // The box is a sample when it is a lot's first box and the first box is collected. It is
        // also one when the last box is collected and this weight plus one average box reaches the
        // lot's limit or the order's quantity.
        bool amostra = (primeira == 1 && sequencia == 1)
                       || (ultima == 1 && (produzido + media == pesoLimite || produzido + media >= quantidadeProduzir));
        if (!amostra) {
            if (d("coleta_aleatoria_caixa_lote").AsInteger() != 1) {
                // A box that is neither first nor last, on a destination without random
                // collection, is rejected with E0018.
                erro(ErroEsteira::E0018);
            } else {
                // With no spacing between samples there is no spaced sample;
                // dividing by it would make every box one.
                const double n = primeira + ultima + d("qtde_caixa_coleta_lote").AsFloat() - 1;
                if (n > 0) {
                    double espacamento = std::floor(pesoLimite / n);
                    const double k = automaticas - primeira + 1;
                    if (k > 1)
                        espacamento = k * espacamento;
                    amostra = std::floor(produzido) >= espacamento;
                }
            }
        }
        if (amostra) {
            a("amostra") = QStringLiteral("S");
            a("amostra_automatica") = 1.0;
            a("data_separacao_amostra") = agora;
            a("user_separacao_amostra") = UsuarioAtual();
            // A sample still gets E0020, so ProcessarCaixa writes it through RegistrarErro while
            // its lot writes stand.
            erro(ErroEsteira::E0020);
        }
    }
    // 7. Last label of its lot; the update runs whatever the sample decided.
    a("ultima_etiqueta_lote") = (l("TOTAL_AMOSTRAS").AsFloat() == qtdAmostras || produzido + media >= quantidadeProduzir) ? 1 : 0;
    a("id_pre_etiqueta") = FNumeroCaixa.toDouble();
    lembrarSeparacao(idLote, sequencia, dataProducao);
    altera.ExecSQL();
}

void CicloCaixa::bloquearLotesDoDia(const QDateTime &dataLote)
{
    db::Query bloqueio;
    // Opening the select is what runs the package function; its result is never read.
    bloqueio.Add(QStringLiteral("select tervo_pcp.pkg_lote_separacao.bloquear_dia(:data_lote) bloqueado from dual"));
    bloqueio.ParamByName(QStringLiteral("data_lote")) = dataLote;
    bloqueio.Open();
}

} // namespace tervo
