#pragma once
// The engine's part of the program's life: the worker thread started with
// the main window as its parameter, and the ordered end (the file manager's
// queued work done, the worker and the threads it started stopped, the
// adapter manager shut down). The end runs once, also when start-up fails.
class CKelvraDlg;

class EngineLifetime {
public:
    EngineLifetime() = default;
    ~EngineLifetime() { Stop(); }
    EngineLifetime(const EngineLifetime&) = delete;
    EngineLifetime& operator=(const EngineLifetime&) = delete;

    // False when the worker thread could not be started.
    bool StartWorker(CKelvraDlg* dialog);
    void Stop();

private:
    CKelvraDlg* dialog_ = nullptr;
    bool stopped_ = false;
};
