#include "CanalAsuan.h"

#include "BibliotecasPrivadas.h"
#include "CicloCaixa.h"
#include "DbError.h"
#include "LogEstacao.h"
#include "OpcCliente.h"
#include "Query.h"
#include "UiThread.h"

#include <QDir>
#include <QThread>

namespace tervo {

namespace {
constexpr int kSlotEscrita = 98;
constexpr int kSlotIdentificador = 99;
constexpr int kSlotsLeitura = 32;
} // namespace

void CanalAsuan::abrir(CicloCaixa &c, db::Query &, const void *)
{
    const auto falha = [&](ErroEsteira codigo, double linha) {
        c.vERRO = textoErro(codigo);
        m_janela.setErroThread(true);
        m_janela.setReiniciaThread(false);
        c.RegistrarErroConfiguracao(linha);
    };
    const double linhaSelecionada = m_janela.Q_Empresa().FieldByName(QStringLiteral("id_linha_producao")).AsFloat();
    QString tagServer, tagIdent, tagRead, tagWrite;
    m_opc = std::make_shared<OpcCliente>(
        qEnvironmentVariableIsSet("TERVO_PASTA_OPC")
            ? QDir(qEnvironmentVariable("TERVO_PASTA_OPC")).filePath(QStringLiteral("libWTClient.so"))
            : caminhoBibliotecaPrivada(QStringLiteral("libWTClient.so")));
    bool configurado = m_opc->carregada();
    if (!configurado) {
        rastro(m_opc->erro());
    } else {
        try {
            db::Query &plc = m_janela.Q_ParametrosPLC();
            plc.Close();
            plc.ParamByName(QStringLiteral("codigo_empresa")) =
                m_janela.Q_Empresa().FieldByName(QStringLiteral("codigo_empresa")).AsFloat();
            plc.ParamByName(QStringLiteral("estacao")) = m_janela.estacao();
            plc.Open();
            tagServer = plc.FieldByName(QStringLiteral("PLC_TAG_SERVER")).AsString();
            tagIdent = plc.FieldByName(QStringLiteral("PLC_TAG_IDENTIFICADOR")).AsString();
            tagRead = plc.FieldByName(QStringLiteral("PLC_TAG_READ_ITEM1")).AsString();
            tagWrite = plc.FieldByName(QStringLiteral("PLC_TAG_WRITE_ITEM1")).AsString();
            configurado = !plc.IsEmpty();
        } catch (const db::Error &) {
            configurado = false;
        }
    }
    if (!configurado) {
        falha(ErroEsteira::E9994, linhaSelecionada);
        return;  // nothing to connect with: one error row, the run starts and reports
    }
    if (!m_opc->ConectaServidorOPC(tagServer)) {
        qCWarning(lcDispositivo).noquote() << QStringLiteral("Asuan: servidor OPC %1 recusou a conexão").arg(tagServer);
        m_janela.avisar(textoErro(ErroEsteira::E9995));
        m_janela.ControlarProcesso(0);
        falha(ErroEsteira::E9995, linhaSelecionada);
        return;
    }
    qCInfo(lcDispositivo).noquote() << QStringLiteral("Asuan: conectado ao servidor OPC %1").arg(tagServer);
    bool ok = m_opc->AdicionaItemOPC(tagWrite, kSlotEscrita) && m_opc->AdicionaItemOPC(tagIdent, kSlotIdentificador);
    for (int slot = 0; ok && slot < kSlotsLeitura; ++slot)
        ok = m_opc->AdicionaItemOPC(tagRead + QStringLiteral("[%1]").arg(slot), slot);
    if (!ok)
        falha(ErroEsteira::E9996, c.vLinhaProducao);
}

QString CanalAsuan::esperarCaixa(CicloCaixa &c)
{
    const std::optional<QString> identificador =
        m_opc && m_opc->conectado() ? m_opc->Ler(kSlotIdentificador) : std::nullopt;
    if (!identificador) {
        c.vERRO = textoErro(ErroEsteira::E9996);
        QThread::msleep(100);  // a dead connection fails every pass; do not spin on it
        return {};
    }
    if (*identificador != QLatin1String("1")) {
        QThread::msleep(5);  // the controller has no box yet
        return {};
    }
    QString caixa;
    for (int slot = 0; slot < kSlotsLeitura; ++slot) {
        const std::optional<QString> codigo = m_opc->Ler(slot);
        if (!codigo) {
            c.vERRO = textoErro(ErroEsteira::E9997);
            return {};
        }
        if (!codigo->isEmpty())
            caixa += QChar(codigo->toInt());
    }
    return caixa;
}

void CanalAsuan::escreverHandshake(const QString &valor)
{
    std::shared_ptr<OpcCliente> opc = m_opc;
    runOnUiThread([opc, valor] { if (opc) opc->EscreveItemOPC(kSlotEscrita, valor); }, false, m_janela.contexto());
}

void CanalAsuan::aguardando() { escreverHandshake(QStringLiteral("1")); }

void CanalAsuan::sincronizar() { escreverHandshake(QStringLiteral("0")); }

void CanalAsuan::parando()
{
    if (m_opc)
        m_opc->EscreveItemOPC(kSlotEscrita, QStringLiteral("0"));
}

void CanalAsuan::fechar(const void *)
{
    if (m_opc)
        m_opc->Desconectar();
}

} // namespace tervo
