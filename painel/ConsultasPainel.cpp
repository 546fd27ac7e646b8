#include "ConsultasPainel.h"

#include "SqlTokenizer.h"

namespace tervo::painel::ConsultasPainel {

namespace {
constexpr auto L = db::linhasSql;
} // namespace

QStringList linhas()
{
    return L({"select l.id_linha_producao, l.descricao",
              "  from tervo_pcp.linha_producao l",
              " where l.codigo_empresa = :codigo_empresa and l.ativa = 1 and l.utiliza_esteira_automatizada = 1",
              " order by l.id_linha_producao"});
}

QStringList sinais()
{
    // The ages by the database's clock, which wrote the rows: the viewer's and
    // the panel's own clocks play no part.
    return L({"select to_char(sysdate, 'yyyymmddhh24miss') agora, s.estacao, s.id_linha_producao, s.rodando,",
              "       round((sysdate - s.data_sinal) * 86400) idade,",
              "       (select tervo_pcp.pkg_producao_automatica.horizonte_versao() from dual) horizonte",
              "  from dual",
              "  left join tervo_pcp.sinal_estacao s on s.codigo_empresa = :codigo_empresa",
              " order by s.data_sinal desc"});
}

} // namespace tervo::painel::ConsultasPainel
