#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tervo {

class CanalEsteira;
class JanelaProducao;

/// How a vendor's controller meets the station; it also says what the
/// commissioning check verifies for a line of that vendor.
enum class TransporteEsteira {
    ServidorTcp,    ///< the controller connects to the station's port: the port must be free to listen on
    ClienteTcp,     ///< the station connects to the controller: its server must accept a connection
    Opc,            ///< tags on an OPC server: the client library loads and the server answers
    LeitorBalanca,  ///< no controller: the station's own reader and scale
};

/// One conveyor vendor: the station makes its channel from this row and the
/// commissioning check verifies its line from it.
struct FornecedorEsteira {
    QString nome;  ///< as the line names it in FORNECEDOR_ESTEIRA_AUTOMAT
    TransporteEsteira transporte;
    std::function<std::unique_ptr<CanalEsteira>(JanelaProducao &)> criar;
    QString simulador;  ///< what stands in for the controller (the check's hint when it does not answer)
};
using TabelaFornecedores = QList<FornecedorEsteira>;

/// The vendors the station knows. No vendor (an empty name) is a row too: the
/// station's reader and scale.
const TabelaFornecedores &fornecedoresEsteira();

/// A line's vendor name as the station and the check compare it.
QString normalizarFornecedor(const QString &nome);
/// The row of `nome` (normalised, any case); null when the vendor is unknown.
const FornecedorEsteira *acharFornecedor(const TabelaFornecedores &tabela, const QString &nome);
/// The names of the table, for an operator's message.
QString nomesDosFornecedores(const TabelaFornecedores &tabela);

} // namespace tervo
