// The lot entry a label writes, and the cancellation that undoes a label.
#include "U_GeraEtiquetaProducao.h"

#include "CancelamentoLoteEntrada.h"

#include "DatabaseRoutines.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "Query.h"
#include "Transaction.h"

namespace tervo {

namespace {

// Zero becomes a null typed as double, so the column is written as NULL instead of 0.
QVariant nuloSeZero(double v) { return v == 0 ? QVariant(QMetaType::fromType<double>()) : QVariant(v); }

// A null or a value reading as zero becomes a typed null double; any other value passes through
// unchanged.
QVariant nuloSeZeroOuNulo(const QVariant &v)
{
    return db::isNullValue(v) || v.toDouble() == 0 ? QVariant(QMetaType::fromType<double>()) : v;
}

// Null stays a typed null date; anything else is converted with toDateTime.
QVariant dataOuNula(const QVariant &v)
{
    return db::isNullValue(v) ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(v.toDateTime());
}

} // namespace

// Inserts the label's lot entry and, in the same transaction, any reversal of a reprocessed entry,
// the links of internal labels and an automatic production row. Only after the commit does
// idLoteEntradaGerado hold the new id, which CancelarImpressao relies on. Any failure cancels the
// label with "05-" and sets abortar.
void TGeraEtiquetaTesteira::GerarLoteEntrada()
{
    if (!validouEtq)
        return;
    // This label's entry, once its write has committed; never a former label's.
    etiqueta.idLoteEntradaGerado = QVariant();
    // Kept outside the try so the catch can still report an id whose commit outcome is unknown.
    double id = 0;
    // Set just before the commit: a failure with it set happened inside the commit.
    bool confirmando = false;
    try {
        // The label's lot entry and the rows that go with it stand or fall together.
        db::Transaction loteEntrada(dataBaseNameThread);
        // The id comes from the sequence before the insert and is reused by the reversal, link and
        // automatic production steps.
        id = ProximoValorSequencia(QStringLiteral("tervo_pcp.sq_lote_entrada"));
        db::Query ins(dataBaseNameThread);
        // Each string is one line of the statement, and every :name here must match a binding
        // below. The production, validity and printed dates are truncated to their day, but
        // data_abate and data_congelamento keep their time.
        for (const char *linha :
             {"INSERT INTO /*PRG #8214*/ tervo_pcp.lote_entrada", "( id_lote_entrada", ", numero_caixa",
              ", data_producao", ", sequencial_produto", ", peso", ", tipo_movimento", ", especie_movimento",
              ", id_parametro_lote", ", data_validade", ", quantidade", ", tipo_embalagem", ", tara_total",
              ", reimpressao", ", producao", ", reprocessamento", ", tara_embalagem", ", tara_caixa", ", id_tabela_pcp",
              ", id_idioma", ", id_item_tabela_pcp", ", data_impressa", ", data_abate", ", id_lote_anterior",
              ", data_congelamento", ", sexo", ", codigo_sif", ", id_local_producao", ", id_linha_producao",
              ", id_ordem_venda", ", id_pallet", ", nome_terminal", ", peso_padrao_real", ", ID_PROCESSO",
              ", AGRUPARPROCESSO", ", UTILIZA_PROCESSO_PRODUCAO", ", QTDE_VARA", ", ID_RECIPIENTE_INDUSTRIAL",
              ", TARA_TOTAL_VARA", ", PESO_RECIPIENTE", ", ID_RECEPCAO_ORIGEM", ", ID_RASTREIO_ORIGEM )",
              "VALUES ( :id_lote_entrada", ", :numero_caixa", ", trunc(:data_producao)", ", :sequencial_produto",
              ", :peso", ", :tipo_movimento", ", :especie_movimento", ", :id_parametro_lote", ", trunc(:data_validade)",
              ", :quantidade", ", :tipo_embalagem", ", :tara_total", ", :reimpressao", ", :producao",
              ", :reprocessamento", ", :tara_embalagem", ", :tara_caixa", ", :id_tabela_pcp", ", :id_idioma",
              ", :id_item_tabela_pcp", ", trunc(:data_impressa )", ", :data_abate", ", :id_lote_anterior",
              ", :data_congelamento", ", :sexo", ", :codigo_sif", ", :id_local_producao", ", :id_linha_producao",
              ", :id_ordem_venda", ", :id_pallet", ", :nome_terminal", ", :peso_padrao_real", ", :ID_PROCESSO",
              ", :AGRUPARPROCESSO", ", :UTILIZA_PROCESSO_PRODUCAO", ", :QTDE_VARA", ", :ID_RECIPIENTE_INDUSTRIAL",
              ", :TARA_TOTAL_VARA", ", :PESO_RECIPIENTE", ", :ID_RECEPCAO_ORIGEM", ", :ID_RASTREIO_ORIGEM )"})
            ins.Add(QString::fromUtf8(linha));
        const TEtiqueta &e = etiqueta;
        // Returns a reference to the named parameter, so assigning to it binds the value.
        const auto p = [&ins](const char *nome) -> QVariant & { return ins.ParamByName(QLatin1String(nome)); };
        p("id_lote_entrada") = id;
        p("numero_caixa") = e.numeroCaixa;
        p("data_producao") = e.dataProducao;
        p("sequencial_produto") = e.sequencialProduto;
        p("peso") = e.pesoLiquido;
        p("tipo_movimento") = e.tipoMovimento;
        p("especie_movimento") = e.especieMovimento;
        p("id_parametro_lote") = e.idParametroLote;
        p("data_validade") = e.dataValidade;
        p("quantidade") = e.qtdPC;
        // The packaging type is bound as a double, or as null when absent.
        p("tipo_embalagem") = db::isNullValue(e.tipoEmbalagem) ? QVariant() : QVariant(e.tipoEmbalagem.toDouble());
        p("tara_total") = e.tara;
        p("reimpressao") = e.reimpressao;
        p("producao") = e.producao;
        p("reprocessamento") = e.reprocessamento;
        p("tara_embalagem") = e.taraEmbalagem;
        p("tara_caixa") = e.taraCaixa;
        p("id_tabela_pcp") = e.idTabelaPcp;
        p("id_idioma") = e.idIdioma;
        p("id_item_tabela_pcp") = e.idItemTabelaPcp;
        p("data_impressa") = e.dataImpressa;
        p("data_abate") = dataOuNula(e.dataAbate);
        p("id_lote_anterior") = e.idLoteAnteriorRep;
        p("data_congelamento") = dataOuNula(e.dataCongelamento);
        // Sex is bound as text, or as null when absent.
        p("sexo") = db::isNullValue(e.sexo) ? QVariant() : QVariant(e.sexo.toString());
        p("codigo_sif") = e.codigoSif;
        p("id_local_producao") = e.idLocalProducao;
        p("id_linha_producao") = e.idLinhaProducao;
        p("id_ordem_venda") = e.idOrdemVenda;
        p("id_pallet") = e.idPallet;
        p("nome_terminal") = e.nomeTerminal;
        // For the standard real weight, process and industrial container, zero means "none" and is
        // written as NULL.
        p("peso_padrao_real") = nuloSeZero(e.pesoPadraoReal);
        p("ID_PROCESSO") = nuloSeZero(e.idProcesso);
        p("AGRUPARPROCESSO") = e.agruparProcesso;
        // The flag is stored as 1 or 0.
        p("UTILIZA_PROCESSO_PRODUCAO") = e.utilizaProcessoProducao ? 1 : 0;
        p("QTDE_VARA") = e.qtdeVara;
        p("ID_RECIPIENTE_INDUSTRIAL") = nuloSeZero(e.idRecipienteIndustrial);
        p("TARA_TOTAL_VARA") = e.taraTotalVara;
        p("PESO_RECIPIENTE") = e.pesoRecipiente;
        // These origins may arrive as null or as zero; both are written as NULL.
        p("ID_RECEPCAO_ORIGEM") = nuloSeZeroOuNulo(e.idRecepcaoOrigem);
        p("ID_RASTREIO_ORIGEM") = nuloSeZeroOuNulo(e.idRastreioOrigem);
        ins.ExecSQL();

        // For reprocessing, the previous entry is read with its product and material. Its
        // warehouse falls back to the material's through nvl. When no row matches, nothing is
        // reversed and the insert still stands.
        if (e.reprocessamento == 1) {
            db::Query antigo(dataBaseNameThread);
            antigo.Add(QStringLiteral("select l.id_lote_entrada, l.sequencial_produto,"));
            antigo.Add(QStringLiteral("       nvl(l.codigo_almoxarifado,m.codigo_almoxarifado) codigo_almoxarifado,"));
            antigo.Add(QStringLiteral("       l.numero_caixa, l.data_producao, l.peso, l.tipo_movimento, l.especie_movimento"));
            antigo.Add(QStringLiteral("  from tervo_pcp.lote_entrada l, tervo_ven.produto p, tervo_mat.material m"));
            antigo.Add(QStringLiteral(" where l.id_lote_entrada = :id_lote_entrada"));
            antigo.Add(QStringLiteral("   and p.sequencial_produto = l.sequencial_produto"));
            antigo.Add(QStringLiteral("   and m.codigo_material = p.codigo_material"));
            antigo.ParamByName(QStringLiteral("id_lote_entrada")) = e.idLoteAnteriorRep;
            antigo.Open();
            if (!antigo.IsEmpty()) {
                db::Query estorno(dataBaseNameThread);
                // Marks the old entry as reprocessed and cancelled, then adds a current-account
                // row through the package using the old entry's own values. CancelarImpressao
                // later takes back both of these.
                estorno.Add(QStringLiteral("BEGIN"));
                estorno.Add(QStringLiteral("  UPDATE tervo_pcp.lote_entrada SET REPROCESSAMENTO = 1, CANCELADO = 1"));
                estorno.Add(QStringLiteral("   WHERE id_lote_entrada = :id_lote_entrada;"));
                estorno.Add(QStringLiteral("  tervo_pcp.pkg_conta_corrente_lote.incluir(:id_lote_entrada, null, null, null,"));
                estorno.Add(QStringLiteral("    null, null, :sequencial_produto, :codigo_almoxarifado, :numero_caixa,"));
                estorno.Add(QStringLiteral("    :data_producao, :peso, :id_lote_entrada, :tipo_movimento, :especie_movimento,"));
                estorno.Add(QStringLiteral("    null, 'S', 0);"));
                estorno.Add(QStringLiteral("END;"));
                // Each parameter is copied from the select column of the same name.
                for (const char *c : {"id_lote_entrada", "sequencial_produto", "codigo_almoxarifado", "numero_caixa",
                                      "data_producao", "peso", "tipo_movimento", "especie_movimento"})
                    estorno.ParamByName(QLatin1String(c)) = antigo.FieldByName(QLatin1String(c)).Value();
                // The production date is then rebound as a date, or as a typed null, instead of
                // the raw column value.
                estorno.ParamByName(QStringLiteral("data_producao")) =
                    dataOuNula(antigo.FieldByName(QStringLiteral("data_producao")).Value());
                estorno.ExecSQL();
            }
        }

        // The internal labels query belongs to the label. It is only used when open, and looping
        // moves its cursor from the first row.
        if (db::Query *internas = e.Q_EtiquetaInterna; internas && internas->Active()) {
            for (internas->First(); !internas->Eof(); internas->Next()) {
                db::Query liga(dataBaseNameThread);
                liga.Add(QStringLiteral("BEGIN UPDATE TERVO_PCP.ETIQUETA_INTERNA SET ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"));
                liga.Add(QStringLiteral(" WHERE ID_ETIQUETA_INTERNA = :ID_ETIQUETA_INTERNA; END;"));
                liga.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")) = id;
                liga.ParamByName(QStringLiteral("ID_ETIQUETA_INTERNA")) = internas->FieldByName(QStringLiteral("ID")).Value();
                liga.ExecSQL();
            }
            // Closing and reopening re-runs the query, so it afterwards reflects the ids just
            // linked.
            internas->Close();
            internas->Open();
        }

        if (e.geraProducaoAutomatica) {
            db::Query seq(dataBaseNameThread);
            seq.Add(QStringLiteral("select tervo_pcp.sq_producao_automatica.nextval id from dual"));
            seq.Open();
            db::Query pa(dataBaseNameThread);
            pa.Add(QStringLiteral("insert into tervo_pcp.producao_automatica (id_producao_automatica, id_linha_producao,"));
            pa.Add(QStringLiteral("  id_pre_etiqueta, id_lote_entrada, data_producao, data_criacao, usuario_criacao,"));
            pa.Add(QStringLiteral("  string_plc, mensagem_erro, id_tabela_pcp, origem_automatica)"));
            pa.Add(QStringLiteral("values (:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta, :id_lote_entrada,"));
            pa.Add(QStringLiteral("  :data_producao, sysdate, user, :string_plc, :mensagem_erro, :id_tabela_pcp, 0)"));
            // The automatic production id is the sequence value read just above.
            pa.ParamByName(QStringLiteral("id_producao_automatica")) = seq.FieldByName(QStringLiteral("id")).AsFloat();
            pa.ParamByName(QStringLiteral("id_linha_producao")) = e.idLinhaProducao;
            pa.ParamByName(QStringLiteral("id_pre_etiqueta")) = e.PreEtiquetaID;
            pa.ParamByName(QStringLiteral("id_lote_entrada")) = id;
            pa.ParamByName(QStringLiteral("data_producao")) = e.dataProducao;
            // Made of the reading, '%', the piece count padded to two digits, '%', then the weight
            // in grams and 'g'. For example, reading "ABC" with 3 pieces and 1.25 gives
            // "ABC%03%1250g"; 123 pieces stays "123".
            pa.ParamByName(QStringLiteral("string_plc")) =
                e.PreEtiquetasLeitura + u'%'
                + QStringLiteral("%1").arg(qint64(e.PreEtiquetaQtdePecas), 2, 10, QLatin1Char('0')) + u'%'
                + QString::number(e.pesoLiquido * 1000, 'g', 15) + u'g';
            pa.ParamByName(QStringLiteral("mensagem_erro")) = QStringLiteral("Gerado Lote Entrada (Saída de Produção)");
            pa.ParamByName(QStringLiteral("id_tabela_pcp")) = e.idTabelaPcp;
            pa.ExecSQL();
        }
        confirmando = true;
        loteEntrada.Commit();
        // Recorded only once the commit returned, so a rolled-back write leaves this null.
        etiqueta.idLoteEntradaGerado = id;
    } catch (const std::exception &erro) {
        // Rolled back whole: the cancellation below finds nothing of the label to
        // undo. Unless the connection went on the COMMIT's way back: the server
        // may have made it, and its sequence never gives that id to another box.
        if (confirmando && dynamic_cast<const db::ConnectionLost *>(&erro))
            etiqueta.idLoteEntradaGerado = id;
        const QString texto = dynamic_cast<const db::Error *>(&erro) ? static_cast<const db::Error &>(erro).message()
                                                                    : QString::fromLocal8Bit(erro.what());
        const QString mensagem = QStringLiteral("Problemas ao gerar Etiqueta Testeira! ") + u'\r' + texto;
        MostrarMensagem(mensagem, 12, true);
        CancelarImpressao(QStringLiteral("05-") + mensagem);
        // Marks the validation as failed and sets abortar for the rest of the run.
        etiqueta.retornoValidacaoTesteira = false;
        abortar = true;
    }
}

// Undoes the label in one transaction. It releases shelf items from the lot entry, cancels that
// entry, records a non-printing for "05-" failures, and reverses the reprocessing mark. The flag
// is set before any check, so a second call does nothing even if the first found nothing to undo.
void TGeraEtiquetaTesteira::CancelarImpressao(const QString &motivo)
{
    if (cancelada)
        return;
    cancelada = true;
    const TEtiqueta &e = etiqueta;
    // A reprocessing mark is only ever this run's own lot entry's (below): without one there is nothing to do.
    if (!e.atualizaPrateleira && !e.geraLoteEntrada)
        return;
    // The id exists only after a committed write, or when the connection dropped during the
    // commit.
    const bool comLote = !db::isNullValue(e.idLoteEntradaGerado);
    db::Transaction cancelamento(dataBaseNameThread);
    // Shelf items that point at this entry are freed only when there is an entry.
    if (e.atualizaPrateleira && comLote) {
        db::Query q(dataBaseNameThread);
        q.Add(QStringLiteral("update tervo_pcp.item_prateleira set id_lote_entrada = null"));
        q.Add(QStringLiteral(" where id_lote_entrada = :id_lote_entrada"));
        q.ParamByName(QStringLiteral("id_lote_entrada")) = e.idLoteEntradaGerado;
        q.ExecSQL();
    }
    bool loteDesfeito = false;
    if (e.geraLoteEntrada) {
        // CancelarLoteEntrada is called only with an entry id; its result tells whether the entry
        // was undone.
        loteDesfeito = comLote && CancelarLoteEntrada(e.idLoteEntradaGerado, motivo, dataBaseNameThread);
        // A write that was rolled back left no entry whose deletion keeps the reason;
        // a label given up before its write ("02-", say) has nothing to record.
        if (!loteDesfeito && motivo.startsWith(QLatin1String("05-")))
            RegistrarNaoImpressao({e.numeroCaixa, e.sequencialProduto, e.pesoLiquido, e.idLinhaProducao, e.idTabelaPcp},
                                  motivo, dataBaseNameThread);
    }
    // The old entry was marked in the same transaction as this label's own: only
    // when that stood is there a mark, and a current-account row of ours, to take back.
    if (e.reprocessamento == 1 && loteDesfeito) {
        // Clears the old entry's reprocessed and cancelled marks and deletes one current-account
        // row. That row is the one with the highest id for the old entry among those created
        // today; of today's rows with ids 40 and 41, only 41 goes.
        db::Query q(dataBaseNameThread);
        q.Add(QStringLiteral("BEGIN"));
        q.Add(QStringLiteral("  UPDATE tervo_pcp.lote_entrada SET REPROCESSAMENTO = 0, CANCELADO = 0"));
        q.Add(QStringLiteral("   WHERE id_lote_entrada = :id_lote_entrada;"));
        q.Add(QStringLiteral("  DELETE tervo_pcp.conta_corrente_lote WHERE id_conta_corrente_lote ="));
        q.Add(QStringLiteral("    (select max(c.id_conta_corrente_lote) from tervo_pcp.conta_corrente_lote c"));
        q.Add(QStringLiteral("      where c.id_lote_entrada = :id_lote_entrada"));
        // Created today (no date arithmetic: both backends read it the same way).
        q.Add(QStringLiteral("        and trunc(c.data_criacao) = trunc(sysdate));"));
        q.Add(QStringLiteral("END;"));
        q.ParamByName(QStringLiteral("id_lote_entrada")) = e.idLoteAnteriorRep;
        q.ExecSQL();
    }
    // The shelf release, the lot cancellation, the non-printing record and the reprocessing
    // reversal are committed together.
    cancelamento.Commit();
}

} // namespace tervo
