#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tervo {

/// What a Zebra printer says of itself in its host status answer (~HS):
/// the flags that keep a label from being printed.
struct StatusZebra {
    bool semPapel = false;
    bool pausada = false;
    bool bufferCheio = false;
    bool cabecaAberta = false;
    bool semRibbon = false;

    /// A printer with any of these takes labels without printing them.
    bool falha() const { return semPapel || pausada || bufferCheio || cabecaAberta || semRibbon; }
    /// The faults for the operator ("sem papel, cabeça aberta"); "pronta" when none.
    QString descricao() const;
    /// What a label held back for it says: "Impressora com falha: sem papel".
    QString mensagemFalha() const { return QStringLiteral("Impressora com falha: ") + descricao(); }
};

/// The command that asks for it.
inline constexpr char kPedidoStatusZebra[] = "~HS";

/// Reads the three framed lines (STX ... ETX) of a ~HS answer; nothing until
/// all three are there, or when a line lacks the fields a flag is read from.
std::optional<StatusZebra> lerStatusZebra(const QByteArray &resposta);

} // namespace tervo
