// What every conveyor channel uses of the cycle: waiting, the pre-label look-up, the weight.
#include "CicloCaixa.h"

#include "ConsultasLeitura.h"
#include "FormatSettings.h"
#include "Query.h"
#include "TrabalhadorEtiqueta.h"

#include <QThread>

namespace tervo {

CicloCaixa::CicloCaixa(JanelaProducao &janela, Consultas &consultas, std::function<bool()> parar)
    : m_janela(janela), m_consultas(consultas), m_parar(std::move(parar))
{
}

CicloCaixa::~CicloCaixa() = default;

CicloCaixa::Consultas CicloCaixa::copiarConsultas(JanelaProducao &janela)
{
    Consultas consultas;
    for (const ConsultaLeitura &c : consultasDaLeitura()) {
        const db::Query &modelo = janela.modeloConsulta(c.nome);
        auto copia = std::make_unique<db::Query>(modelo.DatabaseName());
        copia->SQL() = modelo.SQL();
        consultas[c.nome] = std::move(copia);
    }
    consultas[QStringLiteral("Q_Empresa")] = std::make_unique<db::Query>(janela.Q_Empresa());
    consultas[QStringLiteral("Q_Parametros")] = std::make_unique<db::Query>(janela.Q_Parametros());
    consultas[QStringLiteral("Q_Processo")] = std::make_unique<db::Query>(janela.Q_Processo());
    consultas[QStringLiteral("Q_ParametrosProducao")] = std::make_unique<db::Query>(janela.Q_ParametrosProducao());
    return consultas;
}

db::Query &CicloCaixa::q(const char *nome) { return *m_consultas.at(QLatin1String(nome)); }

bool CicloCaixa::esperar(const std::function<bool()> &pronto)
{
    const Escuta escuta(m_campainha, {&m_janela.vRetornoComPortLeitor(), &m_janela.vRetornoComPortBalanca(),
                                      &m_janela.vRetornossClientBalanca(), &m_janela.vRetornossClientAutomatizacao(),
                                      &m_janela.vRetornossServerAutomatizacao()});
    while (!m_parar()) {
        const quint64 visto = m_campainha.toques();
        if (pronto())
            return true;
        if (bancoIndisponivel())
            verificarBanco();
        else if (rejeicoesPendentes() > 0 && m_proximaVerificacao.hasExpired())
            bancoDeVolta();  // kept by a run that ended in the outage
        // A stop is rung too; the bound only covers one asked without a ring (and the database's return).
        m_campainha.esperar(visto, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    }
    return false;
}

void CicloCaixa::buscarPreEtiqueta(const QString &coluna, const QVariant &valor)
{
    db::Query &aux = q("Q_Aux");
    aux.Close();
    aux.SQL().clear();
    aux.Add(QStringLiteral(" select pe.id_pre_etiqueta"));
    aux.Add(QStringLiteral("      , pe.id_linha_producao"));
    aux.Add(QStringLiteral("      , pe.amostra"));
    aux.Add(QStringLiteral("      , pe.data_coleta_amostra"));
    aux.Add(QStringLiteral("   from tervo_pcp.pre_Etiqueta pe"));
    if (coluna == QLatin1String("id_alfa")) {
        aux.Add(QStringLiteral(" where  pe.id_alfa    = :vIdAlfanumerico"));
        aux.ParamByName(QStringLiteral("vIdAlfanumerico")) = valor;
    } else {
        aux.Add(QStringLiteral(" where  pe.id_pre_etiqueta    = :id_pre_etiqueta"));
        aux.ParamByName(QStringLiteral("id_pre_etiqueta")) = valor;
    }
    aux.Open();
    if (aux.IsEmpty()) {
        erro(ErroEsteira::E0004);
        return;
    }
    vLinhaProducao = aux.FieldByName(QStringLiteral("id_linha_producao")).AsFloat();
    if (!abrirLinhaProducao())
        erro(ErroEsteira::E0014);
}

bool CicloCaixa::abrirLinhaProducao()
{
    db::Query &linha = q("Q_LinhaProducao");
    linha.Close();
    linha.ParamByName(QStringLiteral("id_linha_producao")) = vLinhaProducao;
    linha.Open();
    return !linha.IsEmpty();
}

db::Query CicloCaixa::consultaIdProducaoAutomatica()
{
    db::Query proximo;
    proximo.SQL() = QStringList{QStringLiteral(" select tervo_pcp.sq_producao_automatica.nextval id_producao_automatica from dual")};
    return proximo;
}

double CicloCaixa::proximoIdProducaoAutomatica(db::Query *enviada)
{
    db::Query proximo = enviada ? std::move(*enviada) : consultaIdProducaoAutomatica();
    proximo.Open();
    return proximo.FieldByName(QStringLiteral("id_producao_automatica")).AsFloat();
}

QString CicloCaixa::LeituraGenerica(const QString &vString)
{
    if (!pesagemAtiva)
        return {};
    Peso_Gravar = 0;
    if (parametroPeriferico.TempoEspera > 0)
        QThread::msleep(ulong(parametroPeriferico.TempoEspera));
    objBalanca.processarString(vString);
    Peso_Gravar = objBalanca.Peso();
    return db::formatNumber(objBalanca.Peso());
}

} // namespace tervo
