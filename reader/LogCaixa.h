#pragma once

#include <QString>

namespace tervo {

class CanalEsteira;
class CicloCaixa;
struct RespostaEsteira;

/// Writes the station log's line for the box the cycle has just answered
/// (reading thread): line, pre-label, result code, answer, lot entry, box
/// number, label printer, label outcome and why a label failed.
/// `linhaSelecionada` stands for a box rejected before its pre-label named its line.
void registrarCaixaNoLog(CicloCaixa &ciclo, const CanalEsteira &canal, double linhaSelecionada);
/// An answer as the log line gives it: the text delivered in quotes, "-" when
/// there was none, or "-" followed by `nao-entregue="..."` when it did not arrive.
QString textoResposta(const RespostaEsteira &resposta);

} // namespace tervo
