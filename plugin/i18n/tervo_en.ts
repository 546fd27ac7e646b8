<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="pt_BR">
<context>
    <name>tervo::TF_Erro</name>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Copiar informações técnicas</source>
        <translation>Copy technical information</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>tervo::TF_ProcessarContabilizacaoInconsistencia</name>
    <message>
        <source>Inconsistências Contábeis</source>
        <translation>Accounting Inconsistencies</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Fechar a tela</source>
        <translation>Close the window</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>Empresa</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Total: %1</source>
        <translation>Total: %1</translation>
    </message>
    <message>
        <source>Relação Inconsistências Contabilização</source>
        <translation>Accounting Posting Inconsistencies</translation>
    </message>
    <message>
        <source>Empresa:</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>Período:</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>Emissão:</source>
        <translation>Issued:</translation>
    </message>
    <message>
        <source>Pag.:</source>
        <translation>Page:</translation>
    </message>
</context>
<context>
    <name>tervo::TF_ProducaoAutomatizada</name>
    <message>
        <source>Prévia de um layout de etiqueta com dados de exemplo</source>
        <translation>Preview of a label layout with sample data</translation>
    </message>
    <message>
        <source>Etiqueta da caixa selecionada: ver e reimprimir</source>
        <translation>Selected box's label: view and reprint</translation>
    </message>
    <message>
        <source>Selecione no monitor uma caixa com número.</source>
        <translation>Select a box with a number in the monitor.</translation>
    </message>
    <message>
        <source>Produção Automática</source>
        <translation>Automatic Production</translation>
    </message>
    <message>
        <source>Produção Automática - Asuan</source>
        <translation>Automatic Production - Asuan</translation>
    </message>
    <message>
        <source>Produção Automática - Conexão Balança/Leitor Serial</source>
        <translation>Automatic Production - Scale/Serial Reader Connection</translation>
    </message>
    <message>
        <source>Linha de Produção</source>
        <translation>Production Line</translation>
    </message>
    <message>
        <source>Data de Produção</source>
        <translation>Production Date</translation>
    </message>
    <message>
        <source>Estação de Trabalho</source>
        <translation>Workstation</translation>
    </message>
    <message>
        <source>Legendas:</source>
        <translation>Legend:</translation>
    </message>
    <message>
        <source>Erros gerais</source>
        <translation>General errors</translation>
    </message>
    <message>
        <source>Caixa já utilizada</source>
        <translation>Box already used</translation>
    </message>
    <message>
        <source>- Parar Automação Asuan</source>
        <translation>- Stop Asuan Automation</translation>
    </message>
    <message>
        <source>Atualiza Informações</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Tabela de Erros PLC/ERP</source>
        <translation>PLC/ERP Error Table</translation>
    </message>
    <message>
        <source>Monitorar</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>Reiniciar Processo Automaticamente</source>
        <translation>Restart Process Automatically</translation>
    </message>
    <message>
        <source>Aguardando iniciar o processo...</source>
        <translation>Waiting to start the process...</translation>
    </message>
    <message>
        <source>Aguardando a pesagem...</source>
        <translation>Waiting for weighing...</translation>
    </message>
    <message>
        <source>Tabela de Erros do PLC / ERP</source>
        <translation>PLC / ERP Error Table</translation>
    </message>
    <message>
        <source>Código DataMatrix</source>
        <translation>DataMatrix Code</translation>
    </message>
    <message>
        <source>Descrição do Erro</source>
        <translation>Error Description</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Page %1 of %2</translation>
    </message>
</context>
<context>
    <name>tervo::MonitorModel</name>
    <message>
        <source>Registro</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Peso Bruto</source>
        <translation>Gross Weight</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tare</translation>
    </message>
    <message>
        <source>Peso Liquido</source>
        <translation>Net Weight</translation>
    </message>
    <message>
        <source>Qtd</source>
        <translation>Qty</translation>
    </message>
    <message>
        <source>OP</source>
        <translation>PO</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>tervo::TF_MensagemPadrao</name>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Não</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>tervo::TF_Preview</name>
    <message>
        <source>Visualização</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Close the window</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>Salvar PDF</source>
        <translation>Save PDF</translation>
    </message>
    <message>
        <source>Salvar o relatório como PDF</source>
        <translation>Save the report as PDF</translation>
    </message>
    <message>
        <source>Paginação</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Primeira página</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Última página</source>
        <translation>Last page</translation>
    </message>
    <message>
        <source>Ir para a página ...</source>
        <translation>Go to page ...</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Largura da Página</source>
        <translation>Page Width</translation>
    </message>
    <message>
        <source>Página Inteira</source>
        <translation>Whole Page</translation>
    </message>
    <message>
        <source>Tamanho Normal</source>
        <translation>Normal Size</translation>
    </message>
    <message>
        <source>Imprime</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Ir para página ...</source>
        <translation>Go to page ...</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>%1 página(s)</source>
        <translation>%1 page(s)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Advertência</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Data/hora do servidor é muito diferente do computador local.</source>
        <translation>The server date/time is very different from the local computer's.</translation>
    </message>
</context>
<context>
    <name>tervo::TF_EtiquetaCaixa</name>
    <message>
        <source>Etiqueta da caixa %1</source>
        <translation>Label of box %1</translation>
    </message>
    <message>
        <source>borrada, rasgada, enroscou...</source>
        <translation>smudged, torn, jammed...</translation>
    </message>
    <message>
        <source>Reimprimir</source>
        <translation>Reprint</translation>
    </message>
    <message>
        <source>Impressora</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>Motivo</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>A caixa %1 não tem etiqueta no arquivo de etiquetas.</source>
        <translation>Box %1 has no label in the label archive.</translation>
    </message>
    <message>
        <source>impressa</source>
        <translation>printed</translation>
    </message>
    <message>
        <source>não impressa: %1</source>
        <translation>not printed: %1</translation>
    </message>
    <message>
        <source>Caixa %1 · layout %2 · %3 · %4 · %5</source>
        <translation>Box %1 · layout %2 · %3 · %4 · %5</translation>
    </message>
    <message>
        <source>O usuário %1 não tem permissão para reimprimir etiquetas nesta estação.</source>
        <translation>User %1 may not reprint labels at this station.</translation>
    </message>
    <message>
        <source>Informe o motivo da reimpressão.</source>
        <translation>Give the reason for the reprint.</translation>
    </message>
    <message>
        <source>Reimprimindo em %1...</source>
        <translation>Reprinting on %1...</translation>
    </message>
    <message>
        <source>Etiqueta reimpressa em %1.</source>
        <translation>Label reprinted on %1.</translation>
    </message>
    <message>
        <source>Etiqueta não reimpressa: %1</source>
        <translation>Label not reprinted: %1</translation>
    </message>
</context>
<context>
    <name>tervo::PainelTotais</name>
    <message>
        <source>Aceitas: %1</source>
        <translation>Accepted: %1</translation>
    </message>
    <message>
        <source>Rejeitadas: %1</source>
        <translation>Rejected: %1</translation>
    </message>
    <message>
        <source>%1 kg</source>
        <translation>%1 kg</translation>
    </message>
    <message>
        <source>%1 cx/min</source>
        <translation>%1 boxes/min</translation>
    </message>
    <message>
        <source>%1 / %2 kg</source>
        <translation>%1 / %2 kg</translation>
    </message>
    <message>
        <source>%1 / %2 cx</source>
        <translation>%1 / %2 boxes</translation>
    </message>
    <message>
        <source>OP %1 - %2: %3 (%4%)</source>
        <translation>PO %1 - %2: %3 (%4%)</translation>
    </message>
</context>
<context>
    <name>tervo::TF_PreviaLayout</name>
    <message>
        <source>Prévia do layout de etiqueta</source>
        <translation>Label layout preview</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>Resolução</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Nenhum layout ZPL cadastrado.</source>
        <translation>No ZPL layout on file.</translation>
    </message>
    <message>
        <source>O SQL do layout não trouxe nenhuma etiqueta para %1.</source>
        <translation>The layout's SQL gave no label for %1.</translation>
    </message>
    <message>
        <source>Preenchido com %1 · %2 × %3 pontos a %4 pontos/mm</source>
        <translation>Filled with %1 · %2 × %3 dots at %4 dots/mm</translation>
    </message>
    <message>
        <source> · %1 etiquetas, a primeira mostrada</source>
        <translation> · %1 labels, the first one shown</translation>
    </message>
    <message>
        <source> · tudo desenhado</source>
        <translation> · everything drawn</translation>
    </message>
    <message>
        <source> · não desenhado: %1</source>
        <translation> · not drawn: %1</translation>
    </message>
</context>
<context>
    <name>tervo::EtiquetaExemplo</name>
    <message>
        <source>valores da última caixa da linha (%1)</source>
        <translation>values of the line's last box (%1)</translation>
    </message>
    <message>
        <source>valores de exemplo</source>
        <translation>sample values</translation>
    </message>
</context>
</TS>
