#pragma once

// Client interface: the console dialogues of the client session.
