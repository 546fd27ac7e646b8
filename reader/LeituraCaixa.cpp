// Waiting for one box on the line's channel and turning it into a box string.
#include "CicloCaixa.h"

#include "CaixaString.h"
#include "Cp1252.h"
#include "FormatSettings.h"
#include "OpcCliente.h"
#include "Query.h"
#include "UiThread.h"

#include <QElapsedTimer>
#include <QThread>

namespace tervo {

CicloCaixa::CicloCaixa(JanelaProducao &janela, Consultas &consultas, std::function<bool()> parar)
    : m_janela(janela), m_consultas(consultas), m_parar(std::move(parar))
{
}

db::Query &CicloCaixa::q(const char *nome) { return *m_consultas.at(QLatin1String(nome)); }

bool CicloCaixa::esperar(const std::function<bool()> &pronto)
{
    // Polls the mailboxes; a few milliseconds between looks keep a core free.
    while (!m_parar()) {
        if (pronto())
            return true;
        QThread::msleep(5);
    }
    return false;
}

QString CicloCaixa::LeCaixa()
{
    FRetorno.clear();
    vERRO.clear();
    if (vEsteira == QLatin1String("Aplipack"))
        return LeCaixaAplipack();
    if (vEsteira == QLatin1String("Torfresma"))
        return LeCaixaTorfresma();
    if (vEsteira == QLatin1String("Asuan"))
        return LeCaixaAsuan();
    return LeCaixaLeitorBalanca();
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

double CicloCaixa::proximoIdProducaoAutomatica()
{
    db::Query &aux = q("Q_Aux");
    aux.Close();
    aux.SQL() = QStringList{QStringLiteral(" select tervo_pcp.sq_producao_automatica.nextval id_producao_automatica from dual")};
    aux.Open();
    return aux.FieldByName(QStringLiteral("id_producao_automatica")).AsFloat();
}

QString CicloCaixa::LeCaixaAsuan()
{
    const std::optional<QString> identificador = opc ? opc->Ler(99) : std::nullopt;
    if (!identificador) {
        erro(ErroEsteira::E9996);
        QThread::msleep(100);  // a dead connection fails every pass; do not spin on it
        return {};
    }
    if (*identificador != QLatin1String("1")) {
        QThread::msleep(5);  // the controller has no box yet
        return {};
    }
    QString caixa;
    for (int slot = 0; slot <= 31; ++slot) {
        const std::optional<QString> codigo = opc->Ler(slot);
        if (!codigo) {
            erro(ErroEsteira::E9997);
            return {};
        }
        if (!codigo->isEmpty())
            caixa += QChar(codigo->toInt());
    }
    FRetorno = caixa;
    return caixa;
}

QString CicloCaixa::LeCaixaTorfresma()
{
    QString mensagem;
    const bool chegou = esperar([&] {
        const QString m = m_janela.vRetornossServerAutomatizacao().take();
        if (m.trimmed().isEmpty() || m == m_janela.vControleValor().value())
            return false;
        mensagem = m;
        return true;
    });
    if (!chegou)
        return {};
    m_janela.vControleValor().set(mensagem);
    FRetorno = mensagem;
    return mensagem;
}

QString CicloCaixa::LeCaixaAplipack()
{
    JanelaProducao *janela = &m_janela;
    runOnUiThread([janela] { janela->Monitoragem(QStringLiteral("Aplipack")); }, false, m_janela.contexto());
    QString mensagem;
    const QString anterior = m_janela.vControleValor().value();
    if (!esperar([&] {
            mensagem = m_janela.vRetornossClientAutomatizacao().value().trimmed();
            return !mensagem.isEmpty() && mensagem != m_janela.vControleValor().value();
        }))
        return {};
    runOnUiThread(
        [janela, mensagem, anterior] {
            janela->Monitoragem(QStringLiteral("Valor: ") + mensagem);
            janela->Monitoragem(QStringLiteral("vControleValor: ") + anterior);
        },
        false, m_janela.contexto());
    if (mensagem.contains(QLatin1String("NO LEIDO")))
        erro(ErroEsteira::E0023);
    m_janela.vControleValor().set(mensagem);
    QString caixa = mensagem;
    if (!vERRO.isEmpty() || m_parar())
        return caixa;
    const MensagemAplipack m = lerMensagemAplipack(mensagem);
    idAlfa = m.idAlfa;
    if (m.idAlfa.isEmpty() || m.idAlfa == QLatin1String("0000000"))
        erro(ErroEsteira::E0001);
    else if (m.pesoGramas.isEmpty())
        erro(ErroEsteira::E0002);
    if (!vERRO.isEmpty())
        return caixa;
    buscarPreEtiqueta(QStringLiteral("id_alfa"), m.idAlfa.isEmpty() ? QStringLiteral("0") : m.idAlfa);
    if (!vERRO.isEmpty())
        return caixa;
    vImprimiEtiquetaErro = int(q("Q_LinhaProducao").FieldByName(QStringLiteral("imprime_etiqueta_erro")).AsInteger());
    const QString idPre = q("Q_Aux").FieldByName(QStringLiteral("id_pre_etiqueta")).AsString();
    return CompletaZerosEsquerda(m.codigoProduto, 9) + CompletaZerosEsquerda(idPre, 10) + QStringLiteral("R1")
           + m.pecas + u'%' + m.pesoGramas + u'g';
}

QString CicloCaixa::LeCaixaLeitorBalanca()
{
    QString leitor;
    if (!esperar([&] {
            leitor = m_janela.vRetornoComPortLeitor().value();
            return !leitor.trimmed().isEmpty();
        }))
        return {};
    QString caixa;
    if (leitor.size() != 25) {
        caixa = caixaIlegivel();
        vERRO = textoErro(ErroEsteira::E0019) + QStringLiteral(": ") + leitor;
        return caixa;
    }
    caixa = leitor;
    const QString id = leitor.mid(9, 10);
    bool numero = false;
    const qlonglong idNumero = id.toLongLong(&numero);
    if (id.trimmed().isEmpty() || id == QLatin1String("0000000000") || !numero)
        erro(ErroEsteira::E0001);
    if (vERRO.isEmpty())
        buscarPreEtiqueta(QStringLiteral("id_pre_etiqueta"), double(idNumero));
    qint64 limite = 0;
    if (vERRO.isEmpty()) {
        limite = q("Q_LinhaProducao").FieldByName(QStringLiteral("timeout_pesagem")).AsInteger();
        vImprimiEtiquetaErro = int(q("Q_LinhaProducao").FieldByName(QStringLiteral("imprime_etiqueta_erro")).AsInteger());
    }
    if (!vERRO.isEmpty())
        return caixa;
    JanelaProducao *janela = &m_janela;
    pesagemAtiva = true;
    runOnUiThread([janela] { janela->mostrarStatus(QStringLiteral("Lendo Peso...")); }, false, m_janela.contexto());
    // The weighing always lasts the line's time; the last reading counts.
    const bool rede = parametroPeriferico.balancaComunicacao == QLatin1String("I");
    QElapsedTimer relogio;
    relogio.start();
    QString ultima, pacoteRede;
    do {
        QString leitura;
        if (rede) {
            objBalanca.UltimaLeituraBalanca = QDateTime::currentDateTime();
            objBalanca.geraStringLeitura(m_janela.vRetornossClientBalanca().value(), pacoteRede);
            leitura = pacoteRede;
        } else {
            leitura = m_janela.vRetornoComPortBalanca().value().trimmed();
        }
        if (!leitura.isEmpty()) {
            const QString kg = LeituraGenerica(leitura);
            if (!kg.isEmpty())
                ultima = kg;
        }
        if (relogio.elapsed() >= limite || m_parar())
            break;
        QThread::msleep(5);
    } while (true);
    const auto kg = db::parseNumber(ultima);
    if (ultima.isEmpty() || !kg)
        erro(ErroEsteira::E0002);
    else
        caixa += QString::number(*kg * 1000, 'f', 0) + u'g';
    pesagemAtiva = false;
    return caixa;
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

void CicloCaixa::ResponderEsteira(bool aceita)
{
    if (vEsteira != QLatin1String("Torfresma"))
        return;
    const QString texto = aceita ? QStringLiteral("200: Transação OK") : QStringLiteral("400: ") + vERRO;
    JanelaProducao *janela = &m_janela;
    runOnUiThread([janela, texto] { janela->enviarRespostaEsteira(toCp1252(texto)); }, true, m_janela.contexto());
}

} // namespace tervo
