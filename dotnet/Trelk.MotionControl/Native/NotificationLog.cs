using System.Collections.Generic;

namespace Trelk.MotionControl.Native
{
    /// <summary>
    /// The notifications read out of a context, oldest first, each with its number, so
    /// that a command finds the ones posted while it ran even when the exchange read
    /// them out of the library first.
    /// </summary>
    internal sealed class NotificationLog
    {
        private const int Kept = 200;
        private readonly object gate = new object();
        private readonly LinkedList<string> texts = new LinkedList<string>();
        private long count;

        /// <summary>The number of notifications read so far: a mark for <see cref="Since"/>.</summary>
        internal long Mark
        {
            get { lock (gate) return count; }
        }

        internal void Append(IEnumerable<string> posted)
        {
            lock (gate)
            {
                foreach (string text in posted)
                {
                    texts.AddLast(text);
                    count++;
                    if (texts.Count > Kept) texts.RemoveFirst();
                }
            }
        }

        /// <summary>Those read after the mark, oldest first (as many as are still kept).</summary>
        internal List<string> Since(long mark)
        {
            lock (gate)
            {
                int wanted = (int)System.Math.Min(count - mark, texts.Count);
                var result = new List<string>(wanted);
                var node = texts.Last;
                for (int i = 0; i < wanted && node != null; i++, node = node.Previous) result.Insert(0, node.Value);
                return result;
            }
        }

        /// <summary>Every notification still kept, oldest first.</summary>
        internal List<string> All()
        {
            lock (gate) return new List<string>(texts);
        }
    }
}
