#pragma once

#include "TParametrizacaoPeriferico.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QSerialPort;
class QTcpSocket;
class QTcpServer;

namespace tervo {

/// Splits a serial stream into packets between a start and a stop string
/// (either may be empty). Unbounded peers lose what exceeds `kMaxPendente`.
class DivisorPacotes {
public:
    static constexpr int kMaxPendente = 4096;
    QString inicio;
    QString fim;
    /// Feeds received text; returns the complete packets, without their delimiters.
    QStringList alimentar(const QString &texto);
    void limpar() { m_pendente.clear(); }

private:
    QString m_pendente;
};

/// The device path of a port name: an absolute path as it is; any other name
/// (COM3, LEITOR) through the alias folder (TERVO_PASTA_PORTAS, default
/// /etc/tervo/portas), whose entries link to the devices.
QString caminhoDaPorta(const QString &nome);

/// The per-user folder that keeps PORT.INI (BORVESTA/ in the user's runtime
/// folder), created when missing, readable by its owner only.
QString PastaTemporaria();

/// How the device routines warn the operator (caption ".:: Advertência ::.").
using AvisoFn = std::function<void(const QString &)>;

/// Whether the port can be opened exclusively right now.
bool PortaDisponivel(const QString &nome);

/// Line settings of the record on the port; a setting the device refuses
/// (a pty takes no parity) is reported through `aviso` and the port stays usable.
void aplicarConfiguracaoBalanca(QSerialPort &porta, const TParametrizacaoPeriferico &r);
void aplicarConfiguracaoLeitor(QSerialPort &porta, const TParametrizacaoPeriferico &r);

bool AbrirDispositivoBalanca(QSerialPort &porta, const TParametrizacaoPeriferico &r, const AvisoFn &aviso);
bool AbrirDispositivoBalanca(QTcpSocket &socket, const TParametrizacaoPeriferico &r, const AvisoFn &aviso);
bool AbrirPortaLeitor(QSerialPort &porta, DivisorPacotes &divisor, const TParametrizacaoPeriferico &r,
                      const AvisoFn &aviso);
void FecharDispositivo(QSerialPort &porta);
void FecharDispositivo(QTcpSocket &socket);
void FecharDispositivo(QTcpServer &servidor);
/// Snapshot of the port's settings as INI; read back by LerConfiguracaoPorta.
void GravarConfiguracaoPorta(const QSerialPort &porta, const QString &pasta, const QString &arquivo);
bool LerConfiguracaoPorta(QSerialPort &porta, const QString &pasta, const QString &arquivo);
/// `porta` names the port asked for in the warning (an unconnected socket knows no peer port).
bool VerificarConexaoSocket(QTcpSocket &socket, const AvisoFn &aviso, quint16 porta = 0);
/// The first text that arrives on the named port within ~120 ms, or empty.
QString TestarPortaSerial(QSerialPort &porta, const QString &nome);
/// Finds the port the scale talks on (when the record asks) and writes a new one back.
void DetectarPortaSerial(const TParametrizacaoPeriferico &r, QSerialPort &porta, const AvisoFn &aviso);
void GravarPortaDetectada(const TParametrizacaoPeriferico &r, const QString &porta);

} // namespace tervo
