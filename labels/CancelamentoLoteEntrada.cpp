#include "CancelamentoLoteEntrada.h"

#include "FormatSettings.h"
#include "Query.h"

namespace tervo {

bool CancelarLoteEntrada(const QVariant &idLoteEntrada, const QString &motivo, const QString &alias)
{
    // Deleting an id whose entry was never made is no cancellation: on SQLite an
    // id drawn in a rolled-back transaction may be another box's by now.
    db::Query existe(alias);
    existe.Add(QStringLiteral("select count(1) quantidade from tervo_pcp.lote_entrada where id_lote_entrada = :id_lote_entrada"));
    existe.ParamByName(QStringLiteral("id_lote_entrada")) = idLoteEntrada;
    existe.Open();
    if (existe.FieldByName(QStringLiteral("quantidade")).AsInteger() == 0)
        return false;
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
    return true;
}

void RegistrarNaoImpressao(const CaixaNaoImpressa &caixa, const QString &motivo, const QString &alias)
{
    const auto numero = [](const QVariant &v) { return db::isNullValue(v) ? QVariant() : QVariant(v.toDouble()); };
    db::Query q(alias);
    q.Add(QStringLiteral("insert into tervo_pcp.lote_entrada_nao_impresso (id_lote_entrada, numero_caixa,"));
    q.Add(QStringLiteral("  sequencial_produto, peso, id_linha_producao, id_tabela_pcp, motivo, data_criacao, usuario_criacao)"));
    q.Add(QStringLiteral("values (null, :numero_caixa, :sequencial_produto, :peso, :id_linha_producao, :id_tabela_pcp,"));
    q.Add(QStringLiteral("  :motivo, sysdate, user)"));
    q.ParamByName(QStringLiteral("numero_caixa")) = caixa.numeroCaixa;
    q.ParamByName(QStringLiteral("sequencial_produto")) = numero(caixa.sequencialProduto);
    q.ParamByName(QStringLiteral("peso")) = numero(caixa.peso);
    q.ParamByName(QStringLiteral("id_linha_producao")) = numero(caixa.idLinhaProducao);
    q.ParamByName(QStringLiteral("id_tabela_pcp")) = numero(caixa.idTabelaPcp);
    q.ParamByName(QStringLiteral("motivo")) = motivo;
    q.ExecSQL();
}

int limiteEsperaEtiquetaMs()
{
    bool ok = false;
    const int segundos = qEnvironmentVariableIntValue("TERVO_ETIQUETA_LIMITE_SEGUNDOS", &ok);
    return (ok && segundos > 0 ? segundos : 60) * 1000;
}

} // namespace tervo
