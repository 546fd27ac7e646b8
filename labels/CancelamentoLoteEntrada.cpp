#include "CancelamentoLoteEntrada.h"

#include "Query.h"

namespace tervo {

void CancelarLoteEntrada(const QVariant &idLoteEntrada, const QString &motivo, const QString &alias)
{
    db::Query q(alias);
    q.Add(QStringLiteral("BEGIN"));
    q.Add(QStringLiteral("  tervo_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 1;"));
    q.Add(QStringLiteral("  tervo_pcp.pkg_lote_entrada.v_motivo_nao_impressao ::= :motivo;"));
    q.Add(QStringLiteral("  delete tervo_pcp.lote_entrada where id_lote_entrada = :id_lote_entrada;"));
    q.Add(QStringLiteral("  tervo_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 0;"));
    q.Add(QStringLiteral("END;"));
    q.ParamByName(QStringLiteral("motivo")) = motivo;
    q.ParamByName(QStringLiteral("id_lote_entrada")) = idLoteEntrada;
    try {
        q.ExecSQL();
    } catch (...) {
        // The flag is the session's: left at 1, every later delete would count as a cancelled print.
        // Inside a failed PostgreSQL transaction this fails too; its rollback resets the flag there.
        try {
            db::Query volta(alias);
            volta.Add(QStringLiteral("BEGIN tervo_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 0; END;"));
            volta.ExecSQL();
        } catch (...) {
        }
        throw;
    }
}

int limiteEsperaEtiquetaMs()
{
    bool ok = false;
    const int segundos = qEnvironmentVariableIntValue("TERVO_ETIQUETA_LIMITE_SEGUNDOS", &ok);
    return (ok && segundos > 0 ? segundos : 60) * 1000;
}

} // namespace tervo
