"""The KWO language server: `kwo lsp` over stdio. Every answer comes from the vantrel
library (check, audit, outline, migrate_syntax, the KWO writer); this package only
speaks the protocol."""
