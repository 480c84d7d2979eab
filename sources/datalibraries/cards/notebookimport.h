#pragma once

class CardDatabase;

/// Moves the cards of the notebook that early versions kept, "localdb.sqlite" and its folder of pictures "media", into
/// the card database. The two are deleted once every card is stored. If some card had no usable picture they are kept,
/// the notebook renamed so that it is not imported again; after any other failure they are left for the next start.
void ImportNotebook(CardDatabase& cards);
