#pragma once

#include <QDateTime>
#include <QString>

namespace tervo {

/// The characters 0 to 9 of a text, in order.
QString SomenteNumeros(const QString &texto);
/// A number from text in the regional format (decimal comma: dots are
/// thousands separators); the default when the text is no number.
double TextoParaNumero(const QString &texto, double padrao);

/// Turns scale strings into a weight and a stability flag. Pure parsing:
/// no I/O, so every string protocol can be tested with text alone.
class TBalanca {
public:
    qint16 PosicaoCaracterEstabilizacao = 0;
    QString CaracterPesoEstavel;
    qint16 PosicaoInicioPeso = 0;
    qint16 TamanhoPeso = 0;
    qint16 CasasDecimaisPeso = 0;
    qint16 UtilizaEstabilizacaoBalanca = 0;
    qint16 QuantidadeVerificacoesPeso = 0;
    bool StringProcessada = false;
    bool UtilizaProtocoloPrt1 = false;
    qint16 ProtocoloCapturaPeso = 0;
    qint32 CaracterInicioString = 0;
    QDateTime UltimaLeituraBalanca;
    qint16 TamanhoBuffer = 0;
    qint16 FormaEnvioPeso = 0;
    qint16 PosicaoInicioIndicadorPesagem = 0;
    qint16 TamanhoIndicadorPesagem = 0;

    double Peso() const { return FPeso; }
    bool PesoEstavel() const { return FPesoEstavel; }

    /// Parses one scale string; a damaged one keeps the previous weight.
    void processarString(const QString &s);
    /// Accumulates network text and cuts out the next packet into `resultado`
    /// (left as it was while a packet is incomplete).
    void geraStringLeitura(const QString &str, QString &resultado);

private:
    double pesoDoCampo(const QString &s) const;
    QString caracterEstabilidade(const QString &s) const;
    double sequenciaPesagem(const QString &s);
    double pesoTruTest(const QString &s);
    void manter();

    double FPesoAnterior = 0;
    double FPesoAnteriorChecagem = 0;
    double FPeso = 0;
    bool FPesoEstavel = false;
    bool FPesoEstavelAnterior = false;
    QString FStringSerial;
    qint32 QuantidadeVezesPesoVerificado = 0;
    qint32 QuantidadeChecagemPeso = 0;
    double vSeqPesagemAnterior = 0;
};

} // namespace tervo
