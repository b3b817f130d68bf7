#pragma once
// The hourglass over the whole program while a long piece of work runs.

// A wait cursor for as long as the object lives: from its making, or from
// the first mostra() when made with Depois (work that may end at once).
// Nothing where there is no window system (a console program, a tool).
class CursorEspera {
public:
    enum Quando { Ja, Depois };
    explicit CursorEspera(Quando quando = Ja);
    ~CursorEspera();
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

    void mostra();

private:
    bool mostrado_ = false;
};
