/*
 * Reads and writes label records in tervo_pcp.etiqueta_arquivo through db::Query. gravar draws an
 * id from a sequence and inserts one row with the bytes compressed. porId and daCaixa share one
 * column list and read a single row back through primeira and lida, which decompresses the bytes.
 * Optional numbers are written as typed nulls and read back as an empty QVariant or 0.
 * diasRetencao gives the day count that purgar uses to delete one bounded batch of a station's
 * expired rows.
 */
#include "ArquivoEtiquetas.h"

#include "Query.h"

namespace tervo::ArquivoEtiquetas {

namespace {

// Select prefix shared by porId and daCaixa: each assigns it to the query's SQL and appends its
// own where clause, so the columns under alias a are what lida reads by name.
const QStringList kColunas = {
    QStringLiteral("select a.id_etiqueta_arquivo, a.tipo, a.numero_caixa, a.id_lote_entrada, a.id_linha_producao,"),
    QStringLiteral("       a.id_layout_exp, a.estacao, a.porta_impressora, a.data_envio, a.impressa, a.motivo,"),
    QStringLiteral("       a.conteudo, a.pontos_por_mm, a.id_producao_automatica"),
    QStringLiteral("  from tervo_pcp.etiqueta_arquivo a"),
};

// Builds one record from the query's current row by column name. Nullable ids become an empty
// QVariant rather than 0, and a null pontos_por_mm becomes 0, the reverse of how gravar writes
// them. conteudo is stored compressed, so qUncompress gives back the bytes as sent.
EtiquetaArquivada lida(const db::Query &q)
{
    const auto f = [&](const char *c) { return q.FieldByName(QLatin1String(c)); };
    EtiquetaArquivada e;
    e.id = f("id_etiqueta_arquivo").AsFloat();
    e.tipo = f("tipo").AsString();
    e.numeroCaixa = f("numero_caixa").AsString();
    e.idLoteEntrada = f("id_lote_entrada").IsNull() ? QVariant() : QVariant(f("id_lote_entrada").AsFloat());
    e.idLinhaProducao = f("id_linha_producao").AsFloat();
    e.idLayout = f("id_layout_exp").AsFloat();
    e.estacao = f("estacao").AsString();
    e.porta = f("porta_impressora").AsString();
    e.dataEnvio = f("data_envio").AsDateTime();
    e.impressa = f("impressa").AsInteger() == 1;
    e.motivo = f("motivo").AsString();
    e.dados = qUncompress(f("conteudo").Value().toByteArray());
    e.pontosPorMm = f("pontos_por_mm").IsNull() ? 0 : int(f("pontos_por_mm").AsInteger());
    e.idProducaoAutomatica =
        f("id_producao_automatica").IsNull() ? QVariant() : QVariant(f("id_producao_automatica").AsFloat());
    return e;
}

// Opens the prepared query and keeps only its first row, so the ordering the caller adds decides
// which record is returned; an empty result gives nullopt.
std::optional<EtiquetaArquivada> primeira(db::Query &q)
{
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    return lida(q);
}

} // namespace

// Uses two round trips: the sequence value is fetched first so the same id can be bound in the
// insert and also returned. data_envio is the server's sysdate, and both e.id and e.dataEnvio are
// ignored.
double gravar(const QString &banco, const EtiquetaArquivada &e)
{
    db::Query seq(banco);
    seq.Add(QStringLiteral("select tervo_pcp.sq_etiqueta_arquivo.nextval id from dual"));
    seq.Open();
    const double id = seq.FieldByName(QStringLiteral("id")).AsFloat();

    db::Query q(banco);
    q.Add(QStringLiteral("insert into tervo_pcp.etiqueta_arquivo"));
    q.Add(QStringLiteral("  (id_etiqueta_arquivo, tipo, numero_caixa, id_lote_entrada, id_linha_producao, id_layout_exp,"));
    q.Add(QStringLiteral("   estacao, porta_impressora, data_envio, impressa, motivo, tamanho, conteudo, pontos_por_mm,"));
    q.Add(QStringLiteral("   id_producao_automatica)"));
    q.Add(QStringLiteral("values (:id, :tipo, :numero_caixa, :id_lote_entrada, :id_linha_producao, :id_layout_exp,"));
    q.Add(QStringLiteral("   :estacao, :porta_impressora, sysdate, :impressa, :motivo, :tamanho, :conteudo, :pontos_por_mm,"));
    q.Add(QStringLiteral("   :id_producao_automatica)"));
    q.ParamByName(QStringLiteral("id")) = id;
    q.ParamByName(QStringLiteral("tipo")) = e.tipo;
    q.ParamByName(QStringLiteral("numero_caixa")) = e.numeroCaixa;
    // An absent or invalid id goes in as a typed double null, so the column gets NULL rather than
    // 0.
    q.ParamByName(QStringLiteral("id_lote_entrada")) =
        e.idLoteEntrada.isNull() || !e.idLoteEntrada.isValid() ? QVariant(QMetaType::fromType<double>())
                                                               : QVariant(e.idLoteEntrada.toDouble());
    q.ParamByName(QStringLiteral("id_linha_producao")) = e.idLinhaProducao;
    q.ParamByName(QStringLiteral("id_layout_exp")) = e.idLayout;
    q.ParamByName(QStringLiteral("estacao")) = e.estacao;
    q.ParamByName(QStringLiteral("porta_impressora")) = e.porta;
    q.ParamByName(QStringLiteral("impressa")) = e.impressa ? 1 : 0;
    q.ParamByName(QStringLiteral("motivo")) = e.motivo.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(e.motivo);
    // tamanho keeps the uncompressed size: 1200 bytes of label data are recorded as 1200, while
    // conteudo holds the qCompress output.
    q.ParamByName(QStringLiteral("tamanho")) = double(e.dados.size());
    q.ParamByName(QStringLiteral("conteudo")) = qCompress(e.dados);
    // A zero or negative resolution is written as NULL, which lida reads back as 0.
    q.ParamByName(QStringLiteral("pontos_por_mm")) =
        e.pontosPorMm > 0 ? QVariant(double(e.pontosPorMm)) : QVariant(QMetaType::fromType<double>());
    q.ParamByName(QStringLiteral("id_producao_automatica")) =
        e.idProducaoAutomatica.isNull() || !e.idProducaoAutomatica.isValid() ? QVariant(QMetaType::fromType<double>())
                                                                             : QVariant(e.idProducaoAutomatica.toDouble());
    q.ExecSQL();
    return id;
}

std::optional<EtiquetaArquivada> porId(const QString &banco, double id)
{
    db::Query q(banco);
    q.SQL() = kColunas;
    q.Add(QStringLiteral(" where a.id_etiqueta_arquivo = :id"));
    q.ParamByName(QStringLiteral("id")) = id;
    return primeira(q);
}

// The number is trimmed before binding, so stray spaces around it still match the row. The order
// puts every 'C' row before the others, highest id first within each group. With C 10, C 12 and R
// 15 stored, primeira returns C 12; with only R 15 and R 18, it returns R 18.
std::optional<EtiquetaArquivada> daCaixa(const QString &banco, const QString &numeroCaixa)
{
    db::Query q(banco);
    q.SQL() = kColunas;
    // Error labels archived before they had a column of their own kept their row's id here.
    q.Add(QStringLiteral(" where a.numero_caixa = :numero_caixa"));
    q.Add(QStringLiteral("   and a.tipo <> 'E'"));
    q.Add(QStringLiteral("   and a.id_producao_automatica is null"));
    // The box's own label first, the last of it when it was sent more than once.
    q.Add(QStringLiteral(" order by decode(a.tipo, 'C', 0, 1), a.id_etiqueta_arquivo desc"));
    q.ParamByName(QStringLiteral("numero_caixa")) = numeroCaixa.trimmed();
    return primeira(q);
}

int diasRetencao(const QString &banco, const QString &estacao)
{
    db::Query q(banco);
    q.Add(QStringLiteral("select max(p.dias_arquivo_etiqueta) dias"));
    q.Add(QStringLiteral("  from tervo_pcp.parametro_balanca p"));
    q.Add(QStringLiteral(" where upper(p.estacao) = upper(:estacao)"));
    q.ParamByName(QStringLiteral("estacao")) = estacao;
    q.Open();
    // Takes the largest value among the station's rows, matched case-insensitively. A zero or
    // negative result, or an empty one, falls back to kDiasPadrao: 30 stays 30, while 0 or -5
    // gives 90.
    const qint64 dias = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("dias")).AsInteger();
    return dias > 0 ? int(dias) : kDiasPadrao;
}

// The first query finds the station's lowest expired id; if that is null there is nothing to purge
// and 0 is returned. The delete repeats the age and station filters and adds an id ceiling. With a
// lowest id of 1200, it removes expired rows below 1700, so one call deletes at most kLotePurga
// rows. Removing them all takes calls until 0 comes back.
int purgar(const QString &banco, const QString &estacao, int dias)
{
    // Ids grow with time: the oldest label's id bounds a step to kLotePurga ids.
    // The station's name as it archives its labels, so that its index serves.
    db::Query primeira(banco);
    primeira.Add(QStringLiteral("select min(a.id_etiqueta_arquivo) id"));
    primeira.Add(QStringLiteral("  from tervo_pcp.etiqueta_arquivo a"));
    // trunc(sysdate) - dias counts back from the start of today on the server, so with dias 90
    // only labels sent before the start of the day 90 days ago qualify.
    primeira.Add(QStringLiteral(" where a.data_envio < trunc(sysdate) - :dias"));
    primeira.Add(QStringLiteral("   and a.estacao = :estacao"));
    primeira.ParamByName(QStringLiteral("dias")) = double(dias);
    primeira.ParamByName(QStringLiteral("estacao")) = estacao;
    primeira.Open();
    if (primeira.IsEmpty() || primeira.FieldByName(QStringLiteral("id")).IsNull())
        return 0;
    db::Query q(banco);
    q.Add(QStringLiteral("delete from tervo_pcp.etiqueta_arquivo"));
    q.Add(QStringLiteral(" where data_envio < trunc(sysdate) - :dias"));
    q.Add(QStringLiteral("   and estacao = :estacao"));
    q.Add(QStringLiteral("   and id_etiqueta_arquivo < :ate"));
    q.ParamByName(QStringLiteral("dias")) = double(dias);
    q.ParamByName(QStringLiteral("estacao")) = estacao;
    q.ParamByName(QStringLiteral("ate")) = primeira.FieldByName(QStringLiteral("id")).AsFloat() + kLotePurga;
    q.ExecSQL();
    return int(q.RowsAffected());
}

} // namespace tervo::ArquivoEtiquetas
