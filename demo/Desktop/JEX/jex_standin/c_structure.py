"""Function definitions and loops of a C source, found from its tokens."""

from .c_tokens import tokenize

# Keywords that look like calls but never name a function being defined.
NOT_FUNCTION_NAMES = frozenset(
    {
        "__attribute__",
        "__declspec",
        "__asm__",
        "asm",
        "_Alignas",
        "alignas",
        "sizeof",
        "_Static_assert",
        "static_assert",
        "typeof",
        "__typeof__",
        "_Generic",
    }
)


class Function:
    __slots__ = ("name", "first_line", "last_line", "loops")

    def __init__(self, name, first_line):
        self.name = name
        self.first_line = first_line
        self.last_line = first_line
        self.loops = 0


class Parser:
    """Finds function definitions and loops in a token list.

    At file scope the tokens are grouped into declarations. A declaration
    followed by a brace is a function definition when its last token is a
    closing bracket of a parameter list and it holds no "=" outside brackets;
    any other brace there (struct, union, enum, initializer) is skipped.
    Function bodies are read statement by statement, which is what lets a
    do-while count once: its closing "while" is part of the do statement.
    The parser never fails: malformed input simply ends the walk early.
    """

    def __init__(self, tokens):
        self.tokens = [t for t in tokens if t.kind != "directive"]
        self.pos = 0
        self.functions = []
        self.current = None

    # -- token helpers -----------------------------------------------------

    def peek(self, offset=0):
        i = self.pos + offset
        return self.tokens[i] if i < len(self.tokens) else None

    def at(self, text, offset=0):
        tok = self.peek(offset)
        return tok is not None and tok.kind in ("punct", "ident") and tok.text == text

    def take(self):
        tok = self.peek()
        self.pos += 1
        return tok

    def skip_balanced(self):
        """Skips a bracketed group starting at the current "(" or "[".

        Braces inside the group (statement expressions, compound literals)
        are read as blocks so that loops in them are still counted.
        """
        closing = {"(": ")", "[": "]"}[self.take().text]
        while self.peek() is not None:
            if self.at(closing):
                self.pos += 1
                return
            if self.at("(") or self.at("["):
                self.skip_balanced()
            elif self.at("{"):
                self.parse_block()
            elif self.at(")") or self.at("]") or self.at("}"):
                return  # unbalanced: leave the stray bracket to the caller
            else:
                self.pos += 1

    def count_loop(self):
        if self.current is not None:
            self.current.loops += 1

    # -- file scope ----------------------------------------------------------

    def parse(self):
        declaration = []
        while self.peek() is not None:
            tok = self.peek()
            if self.at(";"):
                self.pos += 1
                declaration = []
            elif self.at("(") or self.at("["):
                start = self.pos
                self.skip_balanced()
                declaration.extend(self.tokens[start:self.pos])
            elif self.at("{"):
                name = function_name(declaration)
                if name is not None:
                    self.parse_function(name, declaration[0].line)
                    declaration = []
                else:
                    self.skip_braces()
            elif self.at("}") or self.at(")") or self.at("]"):
                self.pos += 1  # stray closing bracket left by broken input
                declaration = []
            else:
                self.pos += 1
                declaration.append(tok)
        return self.functions

    def skip_braces(self):
        depth = 0
        while self.peek() is not None:
            if self.at("{"):
                depth += 1
            elif self.at("}"):
                depth -= 1
                if depth == 0:
                    self.pos += 1
                    return
            self.pos += 1

    def parse_function(self, name, first_line):
        self.current = Function(name, first_line)
        self.functions.append(self.current)
        self.parse_block()
        last = self.peek(-1) if self.pos > 0 else None
        if last is not None:
            self.current.last_line = last.line
        self.current = None

    # -- statements ----------------------------------------------------------

    def parse_block(self):
        """Reads "{ statements }"; the current token is the opening brace."""
        self.pos += 1
        while self.peek() is not None and not self.at("}"):
            before = self.pos
            self.parse_statement()
            if self.pos == before:  # a stray ")" or "]": step over it
                self.pos += 1
        if self.peek() is not None:
            self.pos += 1

    def parse_condition(self):
        if self.at("("):
            self.skip_balanced()

    def parse_statement(self):
        tok = self.peek()
        if tok is None:
            return
        if self.at("{"):
            self.parse_block()
        elif self.at(";"):
            self.pos += 1
        elif self.at("for") or self.at("while"):
            self.pos += 1
            self.count_loop()
            self.parse_condition()
            self.parse_statement()
        elif self.at("do"):
            self.pos += 1
            self.count_loop()
            self.parse_statement()
            if self.at("while"):
                self.pos += 1
                self.parse_condition()
                if self.at(";"):
                    self.pos += 1
        elif self.at("if") or self.at("switch"):
            self.pos += 1
            self.parse_condition()
            self.parse_statement()
            if tok.text == "if" and self.at("else"):
                self.pos += 1
                self.parse_statement()
        elif self.at("case"):
            self.skip_to_label_colon()
            self.parse_statement()
        elif tok.kind == "ident" and self.at(":", 1) and not self.at("default"):
            self.pos += 2  # a label
            self.parse_statement()
        elif self.at("default") and self.at(":", 1):
            self.pos += 2
            self.parse_statement()
        else:
            self.parse_simple_statement()

    def skip_to_label_colon(self):
        while self.peek() is not None and not self.at(":") and not self.at("}"):
            if self.at("(") or self.at("["):
                self.skip_balanced()
            else:
                self.pos += 1
        if self.at(":"):
            self.pos += 1

    def parse_simple_statement(self):
        """An expression or a declaration, up to its ";".

        Stops before a "}" so that a missing ";" cannot swallow the rest of
        the block; braces inside (initializers) are read as blocks.
        """
        while self.peek() is not None:
            if self.at(";"):
                self.pos += 1
                return
            if self.at("}") or self.at(")") or self.at("]"):
                return
            if self.at("(") or self.at("["):
                self.skip_balanced()
            elif self.at("{"):
                self.parse_block()
            else:
                self.pos += 1


def function_name(declaration):
    """The name a file-scope declaration defines, if it heads a function body.

    The declaration must end with the ")" of a parameter list and hold no
    "=" outside brackets. The name stands just before that parameter list,
    or inside the bracketed declarator before it, as in
    "int (*handler(int sig))(int)", which defines "handler".
    """
    if not declaration or declaration[-1].text != ")":
        return None
    depth = 0
    for tok in declaration:
        if tok.kind != "punct":
            continue
        if tok.text in ("(", "["):
            depth += 1
        elif tok.text in (")", "]"):
            depth -= 1
        elif tok.text == "=" and depth == 0:
            return None
    return declarator_name(declaration)


def declarator_name(tokens):
    """The identifier before the parameter list that closes `tokens`."""
    while tokens and tokens[-1].text == ")":
        before = tokens[: opening_bracket(tokens)]
        if not before:
            return None
        last = before[-1]
        if last.kind == "ident":
            return None if last.text in NOT_FUNCTION_NAMES else last.text
        if last.text != ")":
            return None
        # A bracketed declarator: look for the name inside it.
        tokens = before[opening_bracket(before) + 1 : -1]
    return None


def opening_bracket(tokens):
    """Index of the "(" matching the ")" that ends `tokens` (0 if unmatched)."""
    depth = 0
    for i in range(len(tokens) - 1, -1, -1):
        if tokens[i].text == ")":
            depth += 1
        elif tokens[i].text == "(":
            depth -= 1
            if depth == 0:
                return i
    return 0


class Analysis:
    def __init__(self, text):
        tokens = tokenize(text)
        self.functions = Parser(tokens).parse()
        self.loops = sum(f.loops for f in self.functions)
        self.code_lines = code_lines(tokens)
        self.defines_main = any(f.name == "main" for f in self.functions)


def code_lines(tokens):
    """Maps each line number that holds code to the tokens starting on it.

    A line that only continues a token from the line before (a preprocessor
    line ending in a backslash, say) holds code but starts no token.
    """
    lines = {}
    for tok in tokens:
        lines.setdefault(tok.line, []).append(tok.text)
        for continued in range(tok.line + 1, tok.last_line + 1):
            lines.setdefault(continued, [])
    return lines
