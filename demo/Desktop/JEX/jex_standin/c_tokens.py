"""Tokenizer for C source: the first step of the stand-in encoder's parse."""


# Multi-character punctuators, longest first so that matching is greedy.
PUNCTUATORS = (
    "%:%:", "...", "<<=", ">>=",
    "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||",
    "*=", "/=", "%=", "+=", "-=", "&=", "^=", "|=", "##",
    "<:", ":>", "<%", "%>", "%:",
)

# Digraphs, spelled as the braces and brackets they stand for.
DIGRAPHS = {"<:": "[", ":>": "]", "<%": "{", "%>": "}", "%:": "#", "%:%:": "##"}


class Token:
    __slots__ = ("kind", "text", "line", "last_line")

    def __init__(self, kind, text, line):
        self.kind = kind  # "ident", "number", "string", "char", "punct", "directive"
        self.text = text
        self.line = line  # where the token starts
        self.last_line = line  # where it ends, after continued lines

    def __repr__(self):
        return f"Token({self.kind}, {self.text!r}, line {self.line})"


class Tokenizer:
    """Splits C source into tokens.

    Comments disappear, string and character literals become single tokens,
    and every preprocessor line (continuations included) becomes one
    "directive" token. A backslash before a line break joins the lines, as
    the compiler's first translation phases do.
    """

    def __init__(self, text):
        self.text = text
        self.pos = 0
        self.line = 1
        self.tokens = []
        self.at_line_start = True  # only blanks seen since the last line break

    def emit(self, token):
        token.last_line = self.line
        self.tokens.append(token)

    def peek(self, offset=0):
        i = self.pos + offset
        return self.text[i] if i < len(self.text) else ""

    def skip_splices(self):
        """Skips backslash-newline pairs at the current position."""
        while self.peek() == "\\":
            if self.peek(1) == "\n":
                self.pos += 2
            elif self.peek(1) == "\r" and self.peek(2) == "\n":
                self.pos += 3
            else:
                return
            self.line += 1

    def advance(self):
        """Consumes one logical character and returns it."""
        self.skip_splices()
        ch = self.peek()
        if ch:
            self.pos += 1
            if ch == "\n":
                self.line += 1
        return ch

    def current(self, offset=0):
        """The character `offset` logical characters ahead, splices skipped."""
        saved = (self.pos, self.line)
        ch = ""
        for _ in range(offset + 1):
            self.skip_splices()
            ch = self.peek()
            if not ch:
                break
            self.pos += 1
        self.pos, self.line = saved
        return ch

    def run(self):
        while True:
            self.skip_splices()
            ch = self.peek()
            if not ch:
                break
            if ch == "\n":
                self.advance()
                self.at_line_start = True
            elif ch in " \t\r\f\v":
                self.advance()
            elif ch == "/" and self.current(1) == "/":
                self.skip_line_comment()
            elif ch == "/" and self.current(1) == "*":
                self.skip_block_comment()
            elif self.at_line_start and (ch == "#" or (ch == "%" and self.current(1) == ":")):
                self.read_directive()
            else:
                self.at_line_start = False
                self.read_token()
        return self.tokens

    def skip_line_comment(self):
        while True:
            self.skip_splices()
            ch = self.peek()
            if not ch or ch == "\n":
                return
            self.advance()

    def skip_block_comment(self):
        self.advance()
        self.advance()
        while True:
            ch = self.advance()
            if not ch:
                return
            if ch == "*" and self.current() == "/":
                self.advance()
                return

    def read_directive(self):
        """Reads a whole preprocessor line as one token, comments removed."""
        line = self.line
        parts = []
        while True:
            self.skip_splices()
            ch = self.peek()
            if not ch or ch == "\n":
                break
            if ch == "/" and self.current(1) == "/":
                self.skip_line_comment()
                break
            if ch == "/" and self.current(1) == "*":
                self.skip_block_comment()
                parts.append(" ")
            elif ch in "\"'":
                parts.append(self.read_quoted(ch))
            else:
                parts.append(self.advance())
        text = " ".join("".join(parts).split())
        self.emit(Token("directive", text, line))

    def read_quoted(self, quote):
        """Reads a string or character literal; returns its text."""
        chars = [self.advance()]
        while True:
            self.skip_splices()
            ch = self.peek()
            if not ch or ch == "\n":  # unterminated: stop at the line end
                break
            chars.append(self.advance())
            if ch == "\\":
                escaped = self.advance()
                if escaped:
                    chars.append(escaped)
            elif ch == quote:
                break
        return "".join(chars)

    def read_token(self):
        line = self.line
        ch = self.current()
        if ch.isalpha() or ch == "_" or ch == "$" or ord(ch) > 127:
            chars = []
            while True:
                c = self.current()
                if c and (c.isalnum() or c in "_$" or ord(c) > 127):
                    chars.append(self.advance())
                else:
                    break
            word = "".join(chars)
            # An encoding prefix glued to a literal belongs to the literal.
            quote = self.current()
            if quote in "\"'" and word in ("L", "u", "U", "u8"):
                kind = "string" if quote == '"' else "char"
                self.emit(Token(kind, word + self.read_quoted(quote), line))
            else:
                self.emit(Token("ident", word, line))
        elif ch.isdigit() or (ch == "." and self.current(1).isdigit()):
            chars = []
            while True:
                c = self.current()
                if c and (c.isalnum() or c in "._'"):
                    chars.append(self.advance())
                    if c in "eEpP" and self.current() in "+-":
                        chars.append(self.advance())
                else:
                    break
            self.emit(Token("number", "".join(chars), line))
        elif ch in "\"'":
            kind = "string" if ch == '"' else "char"
            self.emit(Token(kind, self.read_quoted(ch), line))
        else:
            for punct in PUNCTUATORS:
                if punct[0] == ch and all(self.current(i) == punct[i] for i in range(len(punct))):
                    for _ in punct:
                        self.advance()
                    self.emit(Token("punct", DIGRAPHS.get(punct, punct), line))
                    return
            self.emit(Token("punct", self.advance(), line))


def tokenize(text):
    return Tokenizer(text).run()
