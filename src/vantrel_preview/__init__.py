"""`kwo preview`: serves the themed pages of a KWO file or folder on 127.0.0.1, with
lint and scan findings beside the text, and reloads the browser when a file changes."""
