#pragma once
// Which framing a TCP link speaks when nothing says otherwise: Modbus TCP when the server
// port is 502, RTU frames with CRC on any other port. It is the rule of the program's port
// number 99 (port number 100 speaks Modbus TCP whatever the server port), and the default of
// tvk-cli --tcp and tvk-sim --tcp alike, so that the two tools given the same HOST:PORT
// always understand each other. Header only: tvk-sim uses it without the link.
inline bool tcpPortSpeaksModbusTcp(int tcpPort) { return tcpPort == 502; }
