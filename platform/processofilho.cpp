#include "processofilho.h"

#include <QProcess>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

namespace {

// Runs in the child between fork and exec: system calls only.  The files
// are marked to close at the exec rather than closed now, so that the pipe
// through which the parent learns that the exec failed still works.
void fechaNaExecucao()
{
#if defined(CLOSE_RANGE_CLOEXEC)
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    // an older kernel: every descriptor the limit allows, one by one
    rlimit limite{};
    long maior = 65536;
    if (::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY)
        maior = std::min<long>(long(limite.rlim_cur), 1L << 20);
    for (int fd = 3; fd < maior; ++fd) {
        const int marcas = ::fcntl(fd, F_GETFD);
        if (marcas >= 0 && !(marcas & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, marcas | FD_CLOEXEC);
    }
}

} // namespace

void SemArquivosHerdados(QProcess& p, bool grupoProprio)
{
    p.setChildProcessModifier([grupoProprio] {
        if (grupoProprio)
            ::setpgid(0, 0);
        fechaNaExecucao();
    });
}

void EncerraComFilhos(QProcess& p)
{
    const qint64 pid = p.processId();
    if (pid > 0 && ::getpgid(pid_t(pid)) == pid_t(pid))
        ::kill(-pid_t(pid), SIGKILL);
    p.kill();
}
