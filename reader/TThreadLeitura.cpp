#include "TThreadLeitura.h"

#include "CicloCaixa.h"
#include "DatabaseRoutines.h"
#include "OpcCliente.h"
#include "Portas.h"
#include "ConsultasLeitura.h"
#include "DbError.h"
#include "Query.h"
#include "UiThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>

namespace tervo {

TThreadLeitura::TThreadLeitura(JanelaProducao &janela) : m_janela(janela)
{
    db::Query &linha = m_janela.Q_Empresa();
    vEsteira = linha.FieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).AsString();
    linhaSelecionada = linha.FieldByName(QStringLiteral("id_linha_producao")).AsFloat();
    CriaConsultas();
    m_ciclo = std::make_unique<CicloCaixa>(m_janela, m_consultas, [this] { return isInterruptionRequested(); });
    m_ciclo->vImprimiEtiquetaErro = int(linha.FieldByName(QStringLiteral("imprime_etiqueta_erro")).AsInteger());
    if (vEsteira != QLatin1String("Asuan"))
        VerificarPerifericos();
    else
        ConfigurarAsuan();
    m_ciclo->vEsteira = vEsteira;
}

TThreadLeitura::~TThreadLeitura()
{
    requestInterruption();
    wait();
}

void TThreadLeitura::CriaConsultas()
{
    for (const ConsultaLeitura &c : consultasDaLeitura()) {
        const db::Query &modelo = m_janela.modeloConsulta(c.nome);
        auto copia = std::make_unique<db::Query>(modelo.DatabaseName());
        copia->SQL() = modelo.SQL();
        m_consultas[c.nome] = std::move(copia);
    }
}

void TThreadLeitura::ConfigurarAsuan()
{
    CicloCaixa &c = *m_ciclo;
    const auto falha = [&](ErroEsteira codigo, double linha) {
        c.vERRO = textoErro(codigo);
        m_janela.setErroThread(true);
        m_janela.setReiniciaThread(false);
        c.RegistrarErroConfiguracao(linha);
    };
    QString tagServer, tagIdent, tagRead;
    m_opc = std::make_shared<OpcCliente>(
        QDir(qEnvironmentVariableIsSet("TERVO_PASTA_OPC") ? qEnvironmentVariable("TERVO_PASTA_OPC")
                                                          : QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("libWTClient.so")));
    bool configurado = m_opc->carregada();
    if (!configurado) {
        m_janela.Monitoragem(m_opc->erro());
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
            TagWrite = plc.FieldByName(QStringLiteral("PLC_TAG_WRITE_ITEM1")).AsString();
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
        m_janela.avisar(textoErro(ErroEsteira::E9995));
        m_janela.ControlarProcesso(0);
        falha(ErroEsteira::E9995, linhaSelecionada);
        return;
    }
    c.opc = m_opc;
    bool ok = m_opc->AdicionaItemOPC(TagWrite, 98) && m_opc->AdicionaItemOPC(tagIdent, 99);
    for (int slot = 0; ok && slot <= 31; ++slot)
        ok = m_opc->AdicionaItemOPC(tagRead + QStringLiteral("[%1]").arg(slot), slot);
    if (!ok)
        falha(ErroEsteira::E9996, c.vLinhaProducao);
}

void TThreadLeitura::VerificarPerifericos()
{
    db::Query &linha = *m_consultas.at(QStringLiteral("Q_LinhaProducao"));
    linha.Close();
    linha.ParamByName(QStringLiteral("id_linha_producao")) = linhaSelecionada;
    linha.Open();
    const bool todas = m_janela.Q_Empresa().FieldByName(QStringLiteral("descricao")).AsString() == QLatin1String("TODAS");
    db::Query &aplipacks = m_janela.Q_ValidaTodasLinhasAplipack();
    if (todas && aplipacks.Active() && !aplipacks.IsEmpty())
        vEsteira = QStringLiteral("Aplipack");
    if (vEsteira == QLatin1String("Aplipack")) {
        db::Query &origem = todas ? aplipacks : linha;
        if (!m_janela.clienteEsteiraConectado()) {
            const QString falha = m_janela.conectarClienteEsteira(
                origem.FieldByName(QStringLiteral("host_automatizacao")).AsString(),
                quint16(origem.FieldByName(QStringLiteral("port_automatizacao")).AsInteger()), this);
            if (!falha.isEmpty())
                m_janela.Monitoragem(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + falha);
        }
        return;
    }
    if (vEsteira == QLatin1String("Torfresma")) {
        const QString falha =
            m_janela.abrirServidorEsteira(quint16(linha.FieldByName(QStringLiteral("port_automatizacao")).AsInteger()),
                                          linha.FieldByName(QStringLiteral("host_automatizacao")).AsString(), this);
        if (!falha.isEmpty())
            m_janela.Monitoragem(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + falha);
        return;
    }
    // Reader-and-scale stations.
    CicloCaixa &c = *m_ciclo;
    db::Query &balanca = *m_consultas.at(QStringLiteral("Q_Balanca"));
    const double empresa = m_janela.Q_Empresa().FieldByName(QStringLiteral("codigo_empresa")).AsFloat();
    balanca.Close();
    balanca.ParamByName(QStringLiteral("NOME_ESTACAO")) = NomeEstacao();
    balanca.ParamByName(QStringLiteral("CODIGO_EMPRESA")) = empresa;
    balanca.Open();
    if (balanca.IsEmpty()) {
        m_janela.avisar(QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
        throw AbortarInicio{};
    }
    c.parametroPeriferico = CarregarParametrizacaoPeriferico(
        qint32(empresa), NomeEstacao(), qint32(balanca.FieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).AsInteger()));
    TParametrizacaoPeriferico &r = c.parametroPeriferico;
    if (r.TerminalSemPortaSerial != 0) {
        m_janela.avisar(QStringLiteral("ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."));
        throw AbortarInicio{};
    }
    // The station's list of scale devices: one per distinct port, of a known kind.
    db::Query &lista = *m_consultas.at(QStringLiteral("Q_ListaBalanca"));
    lista.Close();
    lista.ParamByName(QStringLiteral("CODIGO_EMPRESA")) = qint32(empresa);
    lista.ParamByName(QStringLiteral("NOME_ESTACAO")) = NomeEstacao();
    lista.Open();
    int dispositivos = 0;
    for (lista.First(); !lista.Eof(); lista.Next()) {
        const TParametrizacaoPeriferico item = CarregarParametrizacaoPeriferico(
            qint32(empresa), NomeEstacao(), qint32(lista.FieldByName(QStringLiteral("id_parametro_balanca_item")).AsInteger()));
        if (item.balancaComunicacao == QLatin1String("S") || item.balancaComunicacao == QLatin1String("I"))
            ++dispositivos;
    }
    const auto aviso = [this](const QString &m) { m_janela.avisar(m); };
    AbrirPortaLeitor(m_janela.ComPortLeitor(), m_janela.DataPacketLeitor(), r, aviso);
    if (r.TipoRotinaBalanca == QLatin1String("G")) {
        TBalanca &b = c.objBalanca;
        b.PosicaoCaracterEstabilizacao = qint16(r.PosicoesInicioEstab);
        b.CaracterPesoEstavel = r.CaracterEstab;
        b.PosicaoInicioPeso = qint16(r.PosicoesInicioPeso);
        b.TamanhoPeso = qint16(r.TamanhoString);
        b.CasasDecimaisPeso = qint16(r.NumeroDecimais);
        b.UtilizaEstabilizacaoBalanca = qint16(r.UtilizaEstabilizacaoBalanca);
        b.QuantidadeVerificacoesPeso = qint16(r.QuantidadeVerificacaoPeso);
        b.UtilizaProtocoloPrt1 = r.protocoloBalancaPrix == 1;
        b.TamanhoBuffer = qint16(r.TamanhoBuffer);
        b.CaracterInicioString = r.CaracterInicio;
    }
    c.pesagemAtiva = false;
    if (r.balancaComunicacao == QLatin1String("S")) {
        const qint64 indice = balanca.FieldByName(QStringLiteral("INDICE")).AsInteger();
        if (indice < 0 || indice >= dispositivos)
            throw db::Error(QStringLiteral("Índice da lista de balanças fora dos limites (%1)").arg(indice));
        FecharDispositivo(m_janela.ssClientBalanca());
        DivisorPacotes &pacotes = m_janela.DataPacketBalanca();
        pacotes.inicio = r.CaracterInicio > 0 ? QString(QChar(r.CaracterInicio)) : QString();
        pacotes.fim = r.CaracterFim > 0 ? QString(QChar(r.CaracterFim)) : QString();
        pacotes.limpar();
        AbrirDispositivoBalanca(m_janela.ComPortBalanca(), r, aviso);
        r.id_parametro_balanca_item = balanca.FieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).AsFloat();
        DetectarPortaSerial(r, m_janela.ComPortBalanca(), aviso);
    } else if (r.balancaComunicacao == QLatin1String("I")
               && m_janela.ssClientBalanca().state() != QAbstractSocket::ConnectedState) {
        FecharDispositivo(m_janela.ComPortBalanca());
        AbrirDispositivoBalanca(m_janela.ssClientBalanca(), r, aviso);
        VerificarConexaoSocket(m_janela.ssClientBalanca(), aviso);
    }
}

void TThreadLeitura::Iniciar()
{
    if (m_iniciada.exchange(true))
        return;
    m_ciclo->utiliza_rendimento = utiliza_rendimento;
    m_ciclo->idioma = idioma;
    start();
}

void TThreadLeitura::LimpaDadosCaixa() { m_ciclo->LimpaDadosCaixa(); }

void TThreadLeitura::DesconectarThread()
{
    if (vEsteira != QLatin1String("Asuan"))
        m_janela.fecharDispositivos(this);
    else if (m_opc)
        m_opc->Desconectar();
}

void TThreadLeitura::EscreveItemOPC(const QString &, int slot, const QString &valor)
{
    if (vEsteira == QLatin1String("Asuan") && m_opc)
        m_opc->EscreveItemOPC(slot, valor);
}

QString TThreadLeitura::erroFinal() const
{
    std::lock_guard lock(m_erroMutex);
    return m_erroFinal;
}

void TThreadLeitura::Aguardando()
{
    if (vEsteira == QLatin1String("Asuan")) {
        // The handshake is written from the UI thread, as the status steps are.
        std::shared_ptr<OpcCliente> opc = m_opc;
        runOnUiThread([opc] { if (opc) opc->EscreveItemOPC(98, QStringLiteral("1")); }, false, m_janela.contexto());
        return;
    }
    const QString texto = vEsteira == QLatin1String("Aplipack")
                              ? QStringLiteral("ERP Disponível - Aguardando Retorno Server Aplipack...")
                              : QStringLiteral("ERP Disponível - Aguardando...");
    JanelaProducao *janela = &m_janela;
    runOnUiThread([janela, texto] { janela->mostrarStatus(texto); }, false, m_janela.contexto());
}

void TThreadLeitura::Sincronizar()
{
    if (vEsteira == QLatin1String("Asuan")) {
        std::shared_ptr<OpcCliente> opc = m_opc;
        runOnUiThread([opc] { if (opc) opc->EscreveItemOPC(98, QStringLiteral("0")); }, false, m_janela.contexto());
        return;
    }
    const QString texto = vEsteira == QLatin1String("Aplipack") ? QStringLiteral("Executando Processo...")
                                                                : QStringLiteral("Lendo Peso...");
    JanelaProducao *janela = &m_janela;
    runOnUiThread([janela, texto] { janela->mostrarStatus(texto); }, false, m_janela.contexto());
}

void TThreadLeitura::ExecutaBotaoAtualizar()
{
    JanelaProducao *janela = &m_janela;
    runOnUiThread([janela] { janela->btnatualizarClick(); }, false, m_janela.contexto());
}

void TThreadLeitura::run()
{
    try {
        Execute();
    } catch (const db::Error &e) {
        std::lock_guard lock(m_erroMutex);
        m_erroFinal = e.message();
    } catch (const std::exception &e) {
        std::lock_guard lock(m_erroMutex);
        m_erroFinal = QString::fromLocal8Bit(e.what());
    }
    if (!erroFinal().isEmpty()) {
        // A run that died must not leave the window looking like it runs.
        m_janela.setErroThread(true);
        m_janela.setReiniciaThread(false);
    }
    // The stop sequence: the devices belong to the UI thread.
    JanelaProducao *janela = &m_janela;
    const void *dono = this;
    runOnUiThread([janela, dono] { janela->fecharDispositivos(dono); }, false, m_janela.contexto());
    requestInterruption();
}

void TThreadLeitura::Execute()
{
    CicloCaixa &c = *m_ciclo;
    bool depoisDeRejeicao = false;
    for (;;) {
        if (depoisDeRejeicao)
            ExecutaBotaoAtualizar();
        else
            Aguardando();
        depoisDeRejeicao = false;
        bool rejeitada = false;
        while (!rejeitada) {
            if (isInterruptionRequested())
                return;
            c.LimpaDadosCaixa();
            c.FRetorno = c.LeCaixa();
            if (c.FRetorno.isEmpty()) {
                if (c.vERRO.isEmpty())
                    continue;
                rejeitada = true;
                break;
            }
            Sincronizar();
            // Checks and writes commit together before the label (its own thread) is waited for.
            c.ProcessarCaixa();
            if (c.vERRO.isEmpty())
                c.GeraEtiquetaCaixa(1, c.vNumeroCaixa);
            if (c.vERRO.isEmpty()) {
                c.ResponderEsteira(true);
                Aguardando();
                ExecutaBotaoAtualizar();
            }
            if (!c.vERRO.isEmpty())
                rejeitada = true;
        }
        // A rejected box: its row, its error label, the conveyor's answer.
        const QString id = c.RegistrarRejeicao();
        if (c.vImprimiEtiquetaErro == 1)
            m_janela.ImpressaoErro(1, c.idioma_padrao.toDouble(), id);
        c.ResponderEsteira(false);
        Aguardando();
        depoisDeRejeicao = true;
    }
}

} // namespace tervo
