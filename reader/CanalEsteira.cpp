/*
 * Shared helpers that every conveyor channel uses, plus the choice and construction of the channel
 * for the window's selected line. `montar` turns read fields into a box string. `status` and
 * `rastro` hand text to the window through `runOnUiThread`. `fornecedorDaLinha` names the line's
 * vendor, and `criarCanalEsteira` builds that vendor's channel from the window's vendor table.
 */
#include "CanalEsteira.h"

#include "CicloCaixa.h"
#include "FornecedoresEsteira.h"
#include "JanelaProducao.h"
#include "Query.h"
#include "UiThread.h"

namespace tervo {

QString CanalEsteira::montar(CicloCaixa &ciclo, const CamposCaixa &campos, const QString &mensagem)
{
    const CaixaMontada m = montarCaixa(campos);
    if (m.erro) {
        // On a field that does not fit, the code's text goes to the cycle's vERRO and the message
        // as received is returned as the box string.
        ciclo.vERRO = textoErro(*m.erro);
        return mensagem;
    }
    return m.caixa;
}

void CanalEsteira::status(const QString &texto)
{
    JanelaProducao *janela = &m_janela;
    runOnUiThread([janela, texto] { janela->mostrarStatus(texto); }, false, m_janela.contexto());
}

void CanalEsteira::rastro(const QString &texto)
{
    JanelaProducao *janela = &m_janela;
    runOnUiThread([janela, texto] { janela->Monitoragem(texto); }, false, m_janela.contexto());
}

QString fornecedorDaLinha(JanelaProducao &janela)
{
    db::Query &linha = janela.Q_Empresa();
    const QString fornecedor = normalizarFornecedor(linha.FieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).AsString());
    const FornecedorEsteira *f = acharFornecedor(janela.fornecedores(), fornecedor);
    // A vendor on OPC transport is returned at once, so only other vendors reach the "TODAS"
    // check.
    if (f && f->transporte == TransporteEsteira::Opc)
        return f->nome;
    // The pseudo-line "TODAS" stands for the user's Aplipack lines when there are any.
    db::Query &aplipacks = janela.Q_ValidaTodasLinhasAplipack();
    if (linha.FieldByName(QStringLiteral("descricao")).AsString() == QLatin1String("TODAS") && aplipacks.Active()
        && !aplipacks.IsEmpty())
        return QStringLiteral("Aplipack");
    // Falls back to the table's name, or to the normalized text when the table has no entry;
    // criarCanalEsteira then refuses that unknown name.
    return f ? f->nome : fornecedor;
}

std::unique_ptr<CanalEsteira> criarCanalEsteira(const QString &fornecedor, JanelaProducao &janela)
{
    if (const FornecedorEsteira *f = acharFornecedor(janela.fornecedores(), fornecedor))
        return f->criar(janela);
    // A vendor the station does not know must not run as another (its port never opened).
    janela.avisar(QStringLiteral("Fornecedor de esteira \"") + fornecedor
                  + QStringLiteral("\" desconhecido; fornecedores previstos: ") + nomesDosFornecedores(janela.fornecedores()));
    return nullptr;
}

} // namespace tervo
