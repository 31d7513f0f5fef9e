#pragma once
// The simulated gateway's side of a TCP connection: a listening socket on the loopback and the
// one connection it serves at a time.

namespace qzrsim {

// Listens on 127.0.0.1:`port` (0: a free port); returns the socket, -1 on failure. `bound` gets
// the port listened on.
int listen_loopback(int port, int* bound);
// Accepts a waiting connection, non-blocking and with no delay on small writes; -1 if none.
int accept_client(int listening);

} // namespace qzrsim
