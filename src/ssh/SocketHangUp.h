#pragma once

// Whether the peer of a connection whose session has failed hung up: it
// closed its side (the end of the stream) or reset the connection. What the
// failed session left unread is of no use any more: up to 64 KiB of it is
// read and dropped on the way to the end of the stream.
namespace SocketHangUp {

bool hasHungUp(int socket);

} // namespace SocketHangUp
