/*
 * Builds boxes at stations where the barcode reader gives the pre-label and the scale gives the
 * weight. `abrir` loads the station's scale parameters and refuses the start when there are none
 * or no serial terminal. It then opens the reader port and either the serial scale or the network
 * scale, closing the other source. `esperarCaixa` waits for a reader packet and checks its length
 * and identifier. It then looks up the pre-label, weighs for the line's time keeping the last
 * reading, builds the box string and clears both ports.
 */
#include "CanalLeitorBalanca.h"

#include "CaixaString.h"
#include "CicloCaixa.h"
#include "DatabaseRoutines.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "LogEstacao.h"
#include "Portas.h"
#include "Query.h"
#include "TThreadLeitura.h"
#include "TextoPacote.h"
#include "UiThread.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QThread>

namespace tervo {

void CanalLeitorBalanca::abrir(CicloCaixa &c, db::Query &, const void *dono)
{
    db::Query &balanca = c.q("Q_Balanca");
    const double empresa = m_janela.Q_Empresa().FieldByName(QStringLiteral("codigo_empresa")).AsFloat();
    balanca.Close();
    balanca.ParamByName(QStringLiteral("NOME_ESTACAO")) = NomeEstacao();
    balanca.ParamByName(QStringLiteral("CODIGO_EMPRESA")) = empresa;
    balanca.Open();
    if (balanca.IsEmpty()) {
        m_janela.avisar(QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
        throw TThreadLeitura::AbortarInicio{};
    }
    // Loads the parameters of the scale row the query is positioned on into the cycle; `r` refers
    // to that copy, so later writes such as id_parametro_balanca_item land in the cycle.
    c.parametroPeriferico = CarregarParametrizacaoPeriferico(
        qint32(empresa), NomeEstacao(), qint32(balanca.FieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).AsInteger()));
    TParametrizacaoPeriferico &r = c.parametroPeriferico;
    if (r.TerminalSemPortaSerial != 0) {
        m_janela.avisar(QStringLiteral("ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."));
        throw TThreadLeitura::AbortarInicio{};
    }
    // The station's list of scale devices: one per distinct port, of a known kind.
    db::Query &lista = c.q("Q_ListaBalanca");
    lista.Close();
    lista.ParamByName(QStringLiteral("CODIGO_EMPRESA")) = qint32(empresa);
    lista.ParamByName(QStringLiteral("NOME_ESTACAO")) = NomeEstacao();
    lista.Open();
    // Counts the listed devices whose communication is "S" or "I"; this count bounds INDICE below.
    int dispositivos = 0;
    for (lista.First(); !lista.Eof(); lista.Next()) {
        const TParametrizacaoPeriferico item = CarregarParametrizacaoPeriferico(
            qint32(empresa), NomeEstacao(), qint32(lista.FieldByName(QStringLiteral("id_parametro_balanca_item")).AsInteger()));
        if (item.balancaComunicacao == QLatin1String("S") || item.balancaComunicacao == QLatin1String("I"))
            ++dispositivos;
    }
    // Ties the window's devices to this run's `dono`, the value `fechar` later passes to
    // fecharDispositivos.
    m_janela.assumirDispositivos(dono);
    const auto aviso = [this](const QString &m) { qCWarning(lcDispositivo).noquote() << QStringLiteral("Leitor/balança: ") + m.simplified(); m_janela.avisar(m); };
    AbrirPortaLeitor(m_janela.ComPortLeitor(), m_janela.DataPacketLeitor(), r, aviso);
    qCInfo(lcDispositivo).noquote() << QStringLiteral("Leitor: porta %1 %2").arg(r.PortaComunicacaoLeitor, m_janela.ComPortLeitor().isOpen() ? QStringLiteral("aberta") : QStringLiteral("não abriu"));
    // Only routine "G" copies the packet layout into objBalanca; other routines leave it as it
    // was.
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
        // INDICE must lie in [0, dispositivos): with 2 known devices only 0 or 1 pass, anything
        // else throws.
        if (indice < 0 || indice >= dispositivos)
            throw db::Error(QStringLiteral("Índice da lista de balanças fora dos limites (%1)").arg(indice));
        // Serial mode closes the network client first, so only one scale source feeds the cycle.
        FecharDispositivo(m_janela.ssClientBalanca());
        DivisorPacotes &pacotes = m_janela.DataPacketBalanca();
        // A start or end character of 0 or less means no delimiter, given as an empty string.
        pacotes.inicio = r.CaracterInicio > 0 ? QString(QChar(r.CaracterInicio)) : QString();
        pacotes.fim = r.CaracterFim > 0 ? QString(QChar(r.CaracterFim)) : QString();
        pacotes.limpar();
        AbrirDispositivoBalanca(m_janela.ComPortBalanca(), r, aviso);
        r.id_parametro_balanca_item = balanca.FieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).AsFloat();
        // A scale not found is no reason to hold the window: the run keeps the configured port.
        DetectarPortaSerial(r, m_janela.ComPortBalanca(), [this](const QString &m) {
            qCWarning(lcDispositivo).noquote() << QStringLiteral("Leitor/balança: ") + m.simplified();
            m_janela.avisarSemBloquear(m);
        });
        qCInfo(lcDispositivo).noquote() << QStringLiteral("Balança: porta %1 %2").arg(r.PortaComunicacao, m_janela.ComPortBalanca().isOpen() ? QStringLiteral("aberta") : QStringLiteral("não abriu"));
    } else if (r.balancaComunicacao == QLatin1String("I")
               && m_janela.ssClientBalanca().state() != QAbstractSocket::ConnectedState) {
        // Network mode runs only when the client is not already connected; a connected client is
        // kept as it is.
        FecharDispositivo(m_janela.ComPortBalanca());
        AbrirDispositivoBalanca(m_janela.ssClientBalanca(), r, aviso);
        VerificarConexaoSocket(m_janela.ssClientBalanca(), aviso, quint16(r.balancaIpPorta));
    }
}

QString CanalLeitorBalanca::esperarCaixa(CicloCaixa &c)
{
    QString caixa = lerCaixa(c);
    // A stop during the read clears any error as well, so the abandoned box records nothing.
    if (c.parar()) {
        // A stop or recycle mid-weighing abandons the box: a cut-short weighing is no weight.
        c.pesagemAtiva = false;
        c.vERRO.clear();
        return {};
    }
    limparPortas();
    return caixa;
}

QString CanalLeitorBalanca::lerCaixa(CicloCaixa &c)
{
    QString leitor;
    // Polls the reader's buffer until a trimmed packet is non-empty; if esperar returns false, no
    // box is read.
    if (!c.esperar([&] {
            leitor = apararPacote(m_janela.vRetornoComPortLeitor().value());
            return !leitor.isEmpty();
        }))
        return {};
    // A packet of the wrong length is rejected with E0019 and its text, and its box carries no
    // weight.
    if (leitor.size() != kTamanhoLeitor) {
        c.vERRO = textoErro(ErroEsteira::E0019) + QStringLiteral(": ") + leitor;
        return caixaDoLeitor(leitor, std::nullopt);
    }
    QString caixa = leitor;
    // The identifier is the 10 characters from index 9; a blank, non-numeric or "0000000000" value
    // gives E0001.
    const QString id = leitor.mid(9, 10);
    bool numero = false;
    const qlonglong idNumero = id.toLongLong(&numero);
    if (id.trimmed().isEmpty() || id == QLatin1String("0000000000") || !numero)
        c.vERRO = textoErro(ErroEsteira::E0001);
    if (c.vERRO.isEmpty())
        c.buscarPreEtiqueta(QStringLiteral("id_pre_etiqueta"), double(idNumero));
    qint64 limite = 0;
    if (c.vERRO.isEmpty()) {
        db::Query &linha = c.q("Q_LinhaProducao");
        limite = linha.FieldByName(QStringLiteral("timeout_pesagem")).AsInteger();
        c.vImprimiEtiquetaErro = int(linha.FieldByName(QStringLiteral("imprime_etiqueta_erro")).AsInteger());
    }
    // Any error so far returns the reader packet as the box, with no weighing.
    if (!c.vERRO.isEmpty())
        return caixa;
    c.pesagemAtiva = true;
    sincronizar();
    // The weighing always lasts the line's time; the last reading counts.
    const bool rede = c.parametroPeriferico.balancaComunicacao == QLatin1String("I");
    QElapsedTimer relogio;
    relogio.start();
    QString ultima, pacoteRede;
    do {
        QString leitura;
        // The network path stamps the reading time and builds its packet into `pacoteRede`, which
        // persists across passes.
        if (rede) {
            c.objBalanca.UltimaLeituraBalanca = QDateTime::currentDateTime();
            c.objBalanca.geraStringLeitura(m_janela.vRetornossClientBalanca().value(), pacoteRede);
            leitura = pacoteRede;
        } else {
            leitura = apararPacote(m_janela.vRetornoComPortBalanca().value());
        }
        if (!leitura.isEmpty()) {
            const QString kg = c.LeituraGenerica(leitura);
            // A reading that converts to nothing keeps the previous weight.
            if (!kg.isEmpty())
                ultima = kg;
        }
        // The limit is checked after a read, so a limit of 0 or less still takes one reading; a
        // stop also ends the loop.
        if (relogio.elapsed() >= limite || c.parar())
            break;
        QThread::msleep(5);
    } while (true);
    // The last reading is parsed with the configured decimal separator; no reading, or one that
    // does not parse, gives E0002 and a box without weight.
    const auto kg = ultima.isEmpty() ? std::nullopt : numeroDaCaixa(ultima, db::formatSettings().decimalSeparator);
    if (!kg)
        c.vERRO = textoErro(ErroEsteira::E0002);
    caixa = caixaDoLeitor(leitor, kg);
    c.pesagemAtiva = false;
    return caixa;
}

void CanalLeitorBalanca::limparPortas()
{
    JanelaProducao *janela = &m_janela;
    runOnUiThread(
        [janela] {
            // Runs on the UI thread, which owns both ports; only ports that are open are cleared.
            for (QSerialPort *porta : {&janela->ComPortLeitor(), &janela->ComPortBalanca()})
                if (porta->isOpen())
                    porta->clear();
        },
        true, m_janela.contexto());
}

void CanalLeitorBalanca::aguardando() { status(QStringLiteral("ERP Disponível - Aguardando...")); }

void CanalLeitorBalanca::sincronizar() { status(QStringLiteral("Lendo Peso...")); }

// The window closes only the devices that belong to this `dono`.
void CanalLeitorBalanca::fechar(const void *dono) { m_janela.fecharDispositivos(dono); }

} // namespace tervo
