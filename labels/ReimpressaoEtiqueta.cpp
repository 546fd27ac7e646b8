/*
 * Reprints an archived label by hand: ReimprimirEtiqueta checks the user's permission for the
 * station, a reason, the archived bytes and the port, then sends the bytes with a status check
 * first. A failed print does not throw; its message goes into the result, a new archive entry of
 * the reprint type and an audit row, both written in one transaction. Checks that fail throw
 * db::Error before anything is sent or written.
 */
#include "ReimpressaoEtiqueta.h"

#include "ArquivoEtiquetas.h"
#include "DbError.h"
#include "PrinterOutput.h"
#include "Query.h"
#include "Transaction.h"

namespace tervo {

bool PodeReimprimirEtiqueta(const QString &banco, const QString &usuario, const QString &estacao)
{
    db::Query q(banco);
    q.Add(QStringLiteral("select count(*) n"));
    q.Add(QStringLiteral("  from tervo_pcp.usuario_reimpressao_etiqueta u"));
    q.Add(QStringLiteral(" where upper(u.estacao) = upper(:estacao)"));
    q.Add(QStringLiteral("   and upper(trim(u.usuario)) = upper(trim(:usuario))"));
    q.ParamByName(QStringLiteral("estacao")) = estacao;
    q.ParamByName(QStringLiteral("usuario")) = usuario;
    q.Open();
    // A blank user is refused even when a row matches; user and station compare
    // case-insensitively, and the user also without surrounding spaces.
    return !usuario.trimmed().isEmpty() && q.FieldByName(QStringLiteral("n")).AsInteger() > 0;
}

namespace {

double gravarAuditoria(const QString &banco, const PedidoReimpressao &p, const EtiquetaArquivada &original,
                       const QString &porta, const ResultadoReimpressao &r)
{
    db::Query seq(banco);
    seq.Add(QStringLiteral("select tervo_pcp.sq_reimpressao_etiqueta.nextval id from dual"));
    seq.Open();
    // The id comes from the sequence first, so the same value is inserted and returned.
    const double id = seq.FieldByName(QStringLiteral("id")).AsFloat();
    db::Query q(banco);
    q.Add(QStringLiteral("insert into tervo_pcp.reimpressao_etiqueta"));
    q.Add(QStringLiteral("  (id_reimpressao_etiqueta, id_etiqueta_arquivo, id_etiqueta_arquivo_nova, numero_caixa, usuario,"));
    q.Add(QStringLiteral("   estacao, data_reimpressao, porta_impressora, motivo, impressa, falha)"));
    q.Add(QStringLiteral("values (:id, :id_etiqueta_arquivo, :id_etiqueta_arquivo_nova, :numero_caixa, :usuario,"));
    q.Add(QStringLiteral("   :estacao, sysdate, :porta_impressora, :motivo, :impressa, :falha)"));
    q.ParamByName(QStringLiteral("id")) = id;
    q.ParamByName(QStringLiteral("id_etiqueta_arquivo")) = original.id;
    q.ParamByName(QStringLiteral("id_etiqueta_arquivo_nova")) = r.idEtiquetaArquivo;
    q.ParamByName(QStringLiteral("numero_caixa")) = original.numeroCaixa;
    q.ParamByName(QStringLiteral("usuario")) = p.usuario.trimmed();
    q.ParamByName(QStringLiteral("estacao")) = p.estacao;
    q.ParamByName(QStringLiteral("porta_impressora")) = porta;
    q.ParamByName(QStringLiteral("motivo")) = p.motivo.trimmed();
    q.ParamByName(QStringLiteral("impressa")) = r.impressa ? 1 : 0;
    // An empty failure is stored as a null of string type rather than as empty text.
    q.ParamByName(QStringLiteral("falha")) = r.falha.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(r.falha);
    q.ExecSQL();
    return id;
}

} // namespace

ResultadoReimpressao ReimprimirEtiqueta(const QString &banco, const PedidoReimpressao &pedido)
{
    if (!PodeReimprimirEtiqueta(banco, pedido.usuario, pedido.estacao))
        throw db::Error(QStringLiteral("O usuário %1 não tem permissão para reimprimir etiquetas na estação %2.")
                            .arg(pedido.usuario.trimmed(), pedido.estacao));
    if (pedido.motivo.trimmed().isEmpty())
        throw db::Error(QStringLiteral("Informe o motivo da reimpressão."));
    const std::optional<EtiquetaArquivada> original = ArquivoEtiquetas::porId(banco, pedido.idEtiquetaArquivo);
    if (!original || original->dados.isEmpty())
        throw db::Error(QStringLiteral("Etiqueta não encontrada no arquivo de etiquetas."));
    // A blank port means the label's original port, which is always allowed; any other port must
    // be one of the station's ports exactly as listed, after trimming.
    const QString porta = pedido.porta.trimmed().isEmpty() ? original->porta : pedido.porta.trimmed();
    if (porta != original->porta && !pedido.portasPermitidas.contains(porta))
        throw db::Error(QStringLiteral("A impressora %1 não é uma impressora da estação.").arg(porta));

    ResultadoReimpressao r;
    // Only db::Error is caught here; the printer output raises it for its failures, so the reprint
    // is still archived and audited as not printed.
    try {
        // Printed by hand, long after the printer last spoke: it says whether it can print now.
        EnviarBytesImpressora(original->dados, porta, true);
        r.impressa = true;
    } catch (const db::Error &e) {
        r.falha = e.message();
    }
    EtiquetaArquivada copia = *original;
    copia.tipo = kTipoReimpressao;
    copia.porta = porta;
    copia.estacao = pedido.estacao;
    copia.impressa = r.impressa;
    copia.motivo = r.falha;
    // The new archive entry and the audit row, which points at it, are committed together only
    // after both succeed.
    db::Transaction t(banco);
    r.idEtiquetaArquivo = ArquivoEtiquetas::gravar(banco, copia);
    r.idReimpressao = gravarAuditoria(banco, pedido, *original, porta, r);
    t.Commit();
    return r;
}

} // namespace tervo
