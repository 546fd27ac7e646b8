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
        m_erroAbertura = c.vERRO;  // the row's text; vERRO itself is cleared when the run starts
        c.RegistrarErroConfiguracao(linha);
    };
    m_linha = m_janela.Q_Empresa().FieldByName(QStringLiteral("id_linha_producao")).AsFloat();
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
        falha(ErroEsteira::E9994, m_linha);
        return;
    }
    if (!m_opc->ConectaServidorOPC(tagServer)) {
        qCWarning(lcDispositivo).noquote() << QStringLiteral("Asuan: servidor OPC %1 recusou a conexão").arg(tagServer);
        m_janela.avisar(textoErro(ErroEsteira::E9995));
        m_janela.ControlarProcesso(0);
        falha(ErroEsteira::E9995, m_linha);
        return;
    }
    qCInfo(lcDispositivo).noquote() << QStringLiteral("Asuan: conectado ao servidor OPC %1").arg(tagServer);
    if (!m_opc->AdicionaItemOPC(tagWrite, kSlotEscrita) || !m_opc->AdicionaItemOPC(tagIdent, kSlotIdentificador)) {
        falha(ErroEsteira::E9996, m_linha);
        return;
    }
    for (int slot = 0; slot < kSlotsLeitura; ++slot) {
        if (!m_opc->AdicionaItemOPC(tagRead + QStringLiteral("[%1]").arg(slot), slot)) {
            falha(ErroEsteira::E9993, m_linha);
            return;
        }
    }
}

void CanalAsuan::falhaDeLeitura(CicloCaixa &c, QString erro)
{
    // A stop closes the connection from the UI thread before it asks the cycle to end.
    if (!m_opc->conectado() || c.parar())
        return;
    if (!m_foraDoAr) {
        // One row per outage and no error label: it is the link that failed, not a box.
        m_foraDoAr = true;
        m_prontoAvisado = false;
        c.vERRO = std::move(erro);
        c.RegistrarErroConfiguracao(m_linha);
        m_janela.solicitarAtualizacao();
    }
    c.vERRO.clear();
    QThread::msleep(100);  // the library fails fast while it waits to reconnect
}

QString CanalAsuan::esperarCaixa(CicloCaixa &c)
{
    // The controller clears the identifier when it sees the "0" of the last box;
    // reading it before that "0" is out would take the same box again.
    const std::shared_ptr<std::atomic<int>> pendentes = m_escritasPendentes;
    if (!c.esperar([&] { return pendentes->load() == 0; }))
        return {};
    const std::optional<QString> identificador = m_opc->Ler(kSlotIdentificador);
    if (!identificador) {
        falhaDeLeitura(c, textoErro(ErroEsteira::E9996));
        return {};
    }
    if (m_foraDoAr && !m_prontoAvisado) {
        // The library reconnected: the controller hears again that the station is ready.
        m_prontoAvisado = true;
        aguardando();
    }
    if (*identificador != QLatin1String("1")) {
        m_foraDoAr = false;
        QThread::msleep(5);  // the controller has no box yet
        return {};
    }
    QString caixa;
    QString invalido;
    for (int slot = 0; slot < kSlotsLeitura; ++slot) {
        const std::optional<QString> codigo = m_opc->Ler(slot);
        if (!codigo) {
            falhaDeLeitura(c, textoErro(ErroEsteira::E9997));
            return {};
        }
        if (codigo->isEmpty())
            continue;
        // A value that is no character code must not become a NUL in the box string.
        bool ok = false;
        const int valor = codigo->trimmed().toInt(&ok);
        if (ok && valor == 0)
            continue;  // a slot past the box's end: no character, as an empty one
        if (ok && valor > 0 && valor <= 0xFFFF) {
            caixa += QChar(valor);
        } else {
            caixa += u'?';
            if (invalido.isEmpty())
                invalido = QStringLiteral("[%1]=%2").arg(slot).arg(codigo->left(20));
        }
    }
    // Over only once a whole box reads: a read tag that keeps failing is one outage, one row.
    m_foraDoAr = false;
    if (!invalido.isEmpty())
        c.vERRO = textoErro(ErroEsteira::E9997) + QStringLiteral(": ") + invalido;  // the box is rejected, handshake and all
    return caixa;
}

void CanalAsuan::escreverHandshake(const QString &valor)
{
    std::shared_ptr<OpcCliente> opc = m_opc;
    std::shared_ptr<std::atomic<int>> pendentes = m_escritasPendentes;
    ++*pendentes;
    // Dropped with the window, the count stays up; the run is ending then anyway.
    runOnUiThread(
        [opc, valor, pendentes] {
            if (opc)
                opc->EscreveItemOPC(kSlotEscrita, valor);
            --*pendentes;
        },
        false, m_janela.contexto());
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
