#pragma once

#include "SearchDialogs.h"
#include "U_Datamodule_Library.h"
#include "U_Erro.h"

#include <functional>

namespace tervo {

// The library's process-wide objects, each empty or pointing at the live
// instance. Created at load in this order and destroyed by LibExit in the same
// order; touched only on the UI thread.
extern TF_PesquisaGlobal *F_PesquisaGlobal;
extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;
extern TF_Erro *F_Erro;
extern TDataModule_Library *DataModule_Library;

/// Creates the six load-time objects once (needs the host's QApplication).
void LibraryLoad();
/// Destroys them, clearing each global before its object goes.
void LibraryExit();

/// Whether DBSync has routed escaping window errors to F_Erro.
bool errorsRouted();
void setErrorsRouted(bool routed);

} // namespace tervo
