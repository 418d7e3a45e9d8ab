// Keeps the library non-empty while folders are being filled.
