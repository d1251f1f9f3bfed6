/*
 * Runs a whole document through expat in one call and collects the result in a plain value. The
 * overloads for files and strings both end in the one taking raw bytes, whose element callbacks
 * reach the reading through expat's user data pointer.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <expat.h>

namespace zotune::test
{
    /** What expat, an XML 1.0 reader of its own (the one Python's and many other tools'
        XML readers are built on), makes of a document: whether it is well-formed, and the
        "name" attributes of the root's children in their order. */
    struct ExpatReading
    {
        bool wellFormed = false;
        juce::String error;
        /* After a failed parse this may still hold the names read before the error. */
        juce::StringArray childNames;

        static ExpatReading of (const void* data, size_t size)
        {
            ExpatReading reading;
            auto* parser = XML_ParserCreate (nullptr);
            XML_SetUserData (parser, &reading);
            XML_SetElementHandler (parser, startElement, endElement);

            reading.wellFormed = XML_Parse (parser, static_cast<const char*> (data), (int) size, 1) == XML_STATUS_OK;

            /* Error code and line belong to the parser, so they are read before it is freed. */
            if (! reading.wellFormed)
                reading.error = juce::String (XML_ErrorString (XML_GetErrorCode (parser)))
                              + " at line " + juce::String ((int) XML_GetCurrentLineNumber (parser));

            XML_ParserFree (parser);
            return reading;
        }

        static ExpatReading of (const juce::File& file)
        {
            juce::MemoryBlock bytes;
            /* A file that can't be read leaves the block empty, which expat reports as not
               well-formed. */
            file.loadFileAsData (bytes);
            return of (bytes.getData(), bytes.getSize());
        }

        static ExpatReading of (const juce::String& text)
        {
            return of (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

    private:
        int depth = 0;

        static void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char** attributes)
        {
            auto& reading = *static_cast<ExpatReading*> (userData);

            /* Depth counts the elements already open: the root arrives at 0, its children at 1,
               grandchildren at 2. */
            if (reading.depth++ == 1)
            {
                juce::String name;

                /* Expat passes names and values alternately, ended by a null pointer, hence the
                   step of two. */
                for (auto** a = attributes; *a != nullptr; a += 2)
                    if (juce::String (a[0]) == "name")
                        name = juce::String::fromUTF8 (a[1]);

                /* A child without the attribute adds an empty string, so indices still match the
                   children's positions. */
                reading.childNames.add (name);
            }
        }

        static void XMLCALL endElement (void* userData, const XML_Char*)
        {
            --static_cast<ExpatReading*> (userData)->depth;
        }
    };
}
