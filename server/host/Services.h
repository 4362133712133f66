#pragma once

// The services ServerHost can start.
#include "server/backend/BackendService.h"
#include "server/backend/RemoteSocialTokens.h"
#include "server/backend/SocialTokenChecker.h"
#include "server/chat/ChatServer.h"
#include "server/maker/MakerServer.h"
#include "server/relay/RelayServer.h"
#include "server/social/SocialServer.h"
