// What a label keeps straight around its lot entry: shelf slot, slaughter-lot
// shares, slaughter record and second copies.
#include "Escrituracao.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "Query.h"
#include "Transaction.h"
#include "U_GeraEtiquetaProducao.h"

namespace tervo {

namespace {

/// The shelves of the box's kind (shelf alias `p`): product shelves of its product, or loose shelves.
QString doTipo(const QString &p)
{
    // Builds the predicate that picks the box's kind of shelf, with `p` as the column prefix: "p2"
    // gives p2.sequencial_produto, and an empty alias gives the bare column for the unaliased
    // update. Each use refers to :tipo_prateleira and :sequencial_produto, so every query that
    // embeds it must pass through vincular.
    return QStringLiteral("((:tipo_prateleira = 'P' and %1sequencial_produto = :sequencial_produto)"
                          " or (:tipo_prateleira = 'A' and %1sequencial_produto is null))")
        .arg(p.isEmpty() ? p : p + u'.');
}

// Binds the two parameters that doTipo refers to. A query that embeds doTipo twice still binds
// them once, because they are named parameters.
void vincular(db::Query &q, const QString &tipo, double sequencialProduto)
{
    q.ParamByName(QStringLiteral("tipo_prateleira")) = tipo;
    q.ParamByName(QStringLiteral("sequencial_produto")) = sequencialProduto;
}

// Values that db::isNullValue treats as null go to the database as NULL, and anything else goes as
// a double.
QVariant numeroOuNulo(const QVariant &v) { return db::isNullValue(v) ? QVariant() : QVariant(v.toDouble()); }

} // namespace

double OcuparItemPrateleira(const QString &dataBaseName, const QString &tipoPrateleira, double sequencialProduto,
                            const QString &numeroCaixa)
{
    // An unknown kind returns 0 before any transaction or lock is taken, the same result as
    // finding no free slot.
    if (tipoPrateleira != u"P" && tipoPrateleira != u"A")
        return 0;
    // Each normal return commits explicitly; a throw leaves before Commit.
    db::Transaction transacao(dataBaseName);

    // Another station allocating on the same shelves waits here until this one commits
    // (SQLite already holds the file's write lock since the transaction began).
    db::Query trava(dataBaseName);
    trava.Add(QStringLiteral("update tervo_pcp.prateleira set id_prateleira = id_prateleira"));
    // The update's table has no alias, so the predicate uses bare column names.
    trava.Add(QStringLiteral(" where ") + doTipo({}));
    vincular(trava, tipoPrateleira, sequencialProduto);
    trava.ExecSQL();

    // Full when the last slot of any shelf number is taken: then fill the gaps from
    // the lowest free order; else go on one order past the highest taken one.
    db::Query cheia(dataBaseName);
    // Example: shelf numbers 1 and 2 with slot ids 10–14 and 20–24. If slot 14 holds a lot entry,
    // the count is 1 and the kind counts as full.
    cheia.Add(QStringLiteral("select count(1) ocupadas from tervo_pcp.item_prateleira ip"));
    cheia.Add(QStringLiteral(" where ip.id_lote_entrada is not null"));
    cheia.Add(QStringLiteral("   and ip.id_item_prateleira in (select max(i2.id_item_prateleira)"));
    cheia.Add(QStringLiteral("         from tervo_pcp.item_prateleira i2, tervo_pcp.prateleira p2"));
    cheia.Add(QStringLiteral("        where p2.id_prateleira = i2.id_prateleira and ") + doTipo(QStringLiteral("p2")));
    cheia.Add(QStringLiteral("        group by p2.numero_prateleira)"));
    vincular(cheia, tipoPrateleira, sequencialProduto);
    cheia.Open();
    const bool lotada = cheia.FieldByName(QStringLiteral("ocupadas")).AsInteger() > 0;

    db::Query livre(dataBaseName);
    livre.Add(QStringLiteral("select ip.id_item_prateleira"));
    livre.Add(QStringLiteral("  from tervo_pcp.item_prateleira ip, tervo_pcp.prateleira p"));
    livre.Add(QStringLiteral(" where p.id_prateleira = ip.id_prateleira and ") + doTipo(QStringLiteral("p")));
    livre.Add(QStringLiteral("   and ip.id_lote_entrada is null"));
    // When full, each shelf number offers its own lowest free order. When not full, one order past
    // the highest taken order across all shelves of the kind is used. If orders 1–3 are taken
    // anywhere, order 4 is offered on every shelf, and nvl makes it 1 when nothing is taken.
    if (lotada) {
        livre.Add(QStringLiteral("   and ip.ordem = (select min(i2.ordem)"));
        livre.Add(QStringLiteral("         from tervo_pcp.item_prateleira i2, tervo_pcp.prateleira p2"));
        livre.Add(QStringLiteral("        where p2.id_prateleira = i2.id_prateleira and ") + doTipo(QStringLiteral("p2")));
        livre.Add(QStringLiteral("          and p2.numero_prateleira = p.numero_prateleira"));
        livre.Add(QStringLiteral("          and i2.id_lote_entrada is null)"));
    } else {
        livre.Add(QStringLiteral("   and ip.ordem = (select nvl(max(i2.ordem), 0) + 1"));
        livre.Add(QStringLiteral("         from tervo_pcp.item_prateleira i2, tervo_pcp.prateleira p2"));
        livre.Add(QStringLiteral("        where p2.id_prateleira = i2.id_prateleira and ") + doTipo(QStringLiteral("p2")));
        livre.Add(QStringLiteral("          and i2.id_lote_entrada is not null)"));
    }
    // Only the first row is read, so the slot comes from the lowest corridor, then the lowest
    // shelf number, then the lowest slot id.
    livre.Add(QStringLiteral(" order by p.corredor, p.numero_prateleira, ip.id_item_prateleira"));
    vincular(livre, tipoPrateleira, sequencialProduto);
    livre.Open();
    // With no free slot, the transaction commits without any write, which releases the lock, and
    // the box's lot entries are never looked up.
    if (livre.IsEmpty()) {
        transacao.Commit();
        return 0;
    }
    const double item = livre.FieldByName(QStringLiteral("id_item_prateleira")).AsFloat();

    db::Query lote(dataBaseName);
    lote.Add(QStringLiteral("select id_lote_entrada from tervo_pcp.lote_entrada where numero_caixa = :numero_caixa"));
    lote.ParamByName(QStringLiteral("numero_caixa")) = numeroCaixa;
    lote.Open();
    // Several lot entries for one box throw before the update, so no slot is written. A box with
    // no lot entry gets NULL written, and the slot id is still returned.
    if (lote.RecordCount() > 1)
        throw db::DatabaseError(QStringLiteral("A caixa %1 pertence a mais de um lote de entrada").arg(numeroCaixa));

    db::Query ocupa(dataBaseName);
    ocupa.Add(QStringLiteral("update tervo_pcp.item_prateleira set id_lote_entrada = :id_lote_entrada"));
    ocupa.Add(QStringLiteral(" where id_item_prateleira = :id_item_prateleira"));
    ocupa.ParamByName(QStringLiteral("id_lote_entrada")) =
        lote.IsEmpty() ? QVariant() : lote.FieldByName(QStringLiteral("id_lote_entrada")).Value();
    ocupa.ParamByName(QStringLiteral("id_item_prateleira")) = item;
    ocupa.ExecSQL();
    transacao.Commit();
    return item;
}

void GravarLotesAbate(const QString &dataBaseName, const QVariant &idLoteEntrada, const TListaLoteAbate &lotes)
{
    // One transaction covers every share: each share is either added to its existing row or
    // inserted. A sequence value is drawn on every pass, including when the update finds the row.
    db::Transaction transacao(dataBaseName);
    for (const TLoteAbate &lote : lotes) {
        db::Query seq(dataBaseName);
        seq.Add(QStringLiteral("select TERVO_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE.nextval id from dual"));
        seq.Open();
        db::Query soma(dataBaseName);
        soma.Add(QStringLiteral("update tervo_pcp.lote_entrada_lote_abate"));
        soma.Add(QStringLiteral("   set quantidade_peca = quantidade_peca + :quantidade_peca"));
        soma.Add(QStringLiteral(" where id_lote_entrada = :id_lote_entrada and id_lote_abate = :id_lote_abate"));
        soma.ParamByName(QStringLiteral("quantidade_peca")) = numeroOuNulo(lote.quantidadePeca);
        soma.ParamByName(QStringLiteral("id_lote_entrada")) = idLoteEntrada;
        soma.ParamByName(QStringLiteral("id_lote_abate")) = numeroOuNulo(lote.idLoteAbate);
        soma.ExecSQL();
        // The row exists if the update touched it. If the list names one slaughter lot twice, the
        // second share is added to the row the first share inserted, inside the same transaction.
        if (soma.RowsAffected() > 0)
            continue;
        db::Query nova(dataBaseName);
        nova.Add(QStringLiteral("insert into tervo_pcp.lote_entrada_lote_abate"));
        nova.Add(QStringLiteral("  (quantidade_peca, id_lote_entrada_lote_abate, id_lote_entrada, id_lote_abate)"));
        nova.Add(QStringLiteral("values (:quantidade_peca, :id_lote_entrada_lote_abate, :id_lote_entrada, :id_lote_abate)"));
        nova.ParamByName(QStringLiteral("quantidade_peca")) = numeroOuNulo(lote.quantidadePeca);
        nova.ParamByName(QStringLiteral("id_lote_entrada_lote_abate")) = seq.FieldByName(QStringLiteral("id")).AsFloat();
        nova.ParamByName(QStringLiteral("id_lote_entrada")) = idLoteEntrada;
        nova.ParamByName(QStringLiteral("id_lote_abate")) = numeroOuNulo(lote.idLoteAbate);
        nova.ExecSQL();
    }
    transacao.Commit();
}

void MarcarRegistroAbate(const QString &dataBaseName, const TEtiqueta &e)
{
    const auto vincular = [&e](db::Query &q) {
        // Records match on the first four characters of the badge, so "0123A" and "0123B" match
        // the same records. The slaughter date is compared as its day at 00:00.
        q.Add(QStringLiteral(" where substr(CRACHA,1,4) = substr(:CRACHA,1,4)"));
        q.Add(QStringLiteral("   and DATA_ABATE = :DATA_ABATE"));
        q.Add(QStringLiteral("   and CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.ParamByName(QStringLiteral("CRACHA")) = e.cracha;
        q.ParamByName(QStringLiteral("DATA_ABATE")) =
            db::isNullValue(e.dataAbate) ? QVariant() : QVariant(QDateTime(e.dataAbate.toDateTime().date(), QTime(0, 0)));
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")) = numeroOuNulo(e.codigoEmpresa);
    };
    db::Transaction transacao(dataBaseName);
    // On a second copy, only records already printed get the reprint flag and user. If any
    // matched, that is all. If none matched, control falls through and the records are marked
    // printed as on a first print.
    if (e.seta2ViaImpressa) {
        db::Query segunda(dataBaseName);
        segunda.Add(QStringLiteral("update TERVO_PEC.REGISTRO_ABATE set SEGUNDA_VIA = 1, USUARIO_SEGUNDA_VIA = TRIM(USER)"));
        vincular(segunda);
        segunda.Add(QStringLiteral("   and NVL(IMPRIMIU,0) = 1"));
        segunda.ExecSQL();
        if (segunda.RowsAffected() > 0) {
            transacao.Commit();
            return;
        }
    }
    // Sets IMPRIMIU on every matching record, whatever its current value.
    db::Query imprimiu(dataBaseName);
    imprimiu.Add(QStringLiteral("update TERVO_PEC.REGISTRO_ABATE set IMPRIMIU = 1"));
    vincular(imprimiu);
    imprimiu.ExecSQL();
    transacao.Commit();
}

namespace {

// `valor` is written into the statement as a number; the callers here pass only 0 or 1. The update
// hits every lot entry that carries the box number, and it opens no transaction of its own.
void segundaVia(const QString &dataBaseName, const TEtiqueta &e, int valor)
{
    db::Query q(dataBaseName);
    q.Add(QStringLiteral("update tervo_pcp.lote_entrada set segunda_via = %1 where numero_caixa = :numero_caixa").arg(valor));
    q.ParamByName(QStringLiteral("numero_caixa")) = e.numeroCaixa;
    q.ExecSQL();
}

} // namespace

void MarcarSegundaVia(const QString &dataBaseName, const TEtiqueta &e)
{
    // The flag and the log row are committed together.
    db::Transaction transacao(dataBaseName);
    segundaVia(dataBaseName, e, 1);
    db::Query log(dataBaseName);
    log.Add(QStringLiteral("insert into TERVO_PCP.SEGUNDA_VIA (ID_LOTE_ENTRADA, ID_MOTIVO_SEGUNDA_VIA, ESTACAO)"));
    log.Add(QStringLiteral("values (:ID_LOTE_ENTRADA, :ID_MOTIVO_SEGUNDA_VIA, :ESTACAO)"));
    // The log takes the label's lot-entry id rather than looking it up from the box number.
    log.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")) = numeroOuNulo(e.idLoteEntrada);
    log.ParamByName(QStringLiteral("ID_MOTIVO_SEGUNDA_VIA")) = numeroOuNulo(e.idMotivoSegundaVia);
    log.ParamByName(QStringLiteral("ESTACAO")) = e.nomeTerminal;
    log.ExecSQL();
    transacao.Commit();
}

// Runs outside any transaction and leaves the TERVO_PCP.SEGUNDA_VIA row in place.
void DesmarcarSegundaVia(const QString &dataBaseName, const TEtiqueta &e) { segundaVia(dataBaseName, e, 0); }

// --- the label thread's steps ------------------------------------------------

bool TGeraEtiquetaTesteira::AtualizarPrateleira()
{
    // The slot id is discarded, so a box that found no free slot still counts as success here.
    try {
        OcuparItemPrateleira(dataBaseNameThread, etiqueta.tipoPrateleira, etiqueta.sequencialProduto,
                             etiqueta.numeroCaixa);
        return true;
    } catch (const std::exception &erro) {
        // Silent for the operator: the box loses its lot entry but still gets its
        // label, and the run reports the label as failed.
        const auto *e = dynamic_cast<const db::Error *>(&erro);
        CancelarImpressao(QStringLiteral("01-") + (e ? e->message() : QString::fromLocal8Bit(erro.what())));
        return false;
    }
}

void TGeraEtiquetaTesteira::AtualizarLoteAbate()
{
    // Nothing is recorded for a label that did not validate, and its shares stay on the record.
    if (!validouEtq)
        return;
    // The first label that records the shares consumes them.
    const std::shared_ptr<TListaLoteAbate> lotes = std::move(etiqueta.listaLoteAbate);
    // The shares are taken off the label before the write, so a failed write does not retry them
    // on a later label.
    etiqueta.listaLoteAbate.reset();
    if (!lotes)
        return;
    try {
        // The shares are tied to the lot entry this label generated.
        GravarLotesAbate(dataBaseNameThread, etiqueta.idLoteEntradaGerado, *lotes);
    } catch (const std::exception &erro) {
        const auto *e = dynamic_cast<const db::Error *>(&erro);
        const QString mensagem = QStringLiteral("Problemas ao gerar Etiqueta Testeira! ") + u'\r'
                                 + (e ? e->message() : QString::fromLocal8Bit(erro.what()));
        // Unlike a shelf failure, this one is shown to the operator and stops the run: the
        // validation result turns false and abortar is set.
        MostrarMensagem(mensagem, 12, true);
        CancelarImpressao(QStringLiteral("06-") + mensagem);
        etiqueta.retornoValidacaoTesteira = false;
        abortar = true;
    }
}

} // namespace tervo
