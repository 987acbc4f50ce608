import sys


def main() -> int:
    try:
        from .server import serve
    except ImportError as missing:
        print(f"kwo lsp: {missing.name or 'pygls'} is not installed: pip install 'vantrel[lsp]'", file=sys.stderr)
        return 2
    serve()
    return 0


if __name__ == "__main__":
    sys.exit(main())
