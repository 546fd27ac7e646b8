#pragma once

#include <QColor>
#include <QVariant>

namespace tervo {

/// The code of a recorded box message: the four digits after "ERROR_", 0
/// when there are none. Only texts that contain "ERROR" have one.
int codigoDaMensagem(const QVariant &mensagem);

/// The legend colour a monitor row takes by its message's code.
enum class TomMensagem { Nenhum, ErroGeral, CaixaUsada };
TomMensagem tomDoCodigo(int codigo);
/// The colours of the legend's two squares: "Erros gerais" and "Caixa já utilizada".
QColor corDoTom(TomMensagem tom);

} // namespace tervo
